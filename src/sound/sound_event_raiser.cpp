/*
 * Carries the menus' callbacks to sound channels and keeps the stored settings behind them.
 * `Start` schedules `DelayedStart`, which prepares the preferences, hooks into scene loads, binds
 * the menus of the active scene and finally replays the two stored volumes. From then on a menu
 * callback runs a handler here, which raises the matching channel. `_subscribedMenus` and
 * `_sceneLoadHandler` record what is already bound, so that running the set-up again adds nothing
 * twice.
 */
#include "sound/sound_event_raiser.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/preferences.h"
#include "ui/ui_menu.h"

#include <algorithm>

namespace Wistmoor
{

namespace
{

// Channels are optional: an unset one is skipped here, so the callers need no check of their own.
void RaiseIfSet(const Platform::Ref<VoidEvent>& channel)
{
    if (VoidEvent* c = channel.get())
    {
        c->Raise();
    }
}

void RaiseIfSet(const Platform::Ref<FloatEvent>& channel, float value)
{
    if (FloatEvent* c = channel.get())
    {
        c->Raise(value);
    }
}

} // namespace

void SoundEventRaiser::Start()
{
    After("DelayedStart", 0.7f, [this] { DelayedStart(); });
}

void SoundEventRaiser::OnDestroy()
{
    // 0 stands for "no handler registered", which is the case when the object goes before the
    // delayed start has run.
    if (_sceneLoadHandler != 0)
    {
        engine().sceneManager().RemoveSceneLoadedHandler(_sceneLoadHandler);
        _sceneLoadHandler = 0;
    }
}

void SoundEventRaiser::DelayedStart()
{
    Platform::Preferences& prefs = engine().preferences();
    // Once the marker is 1 this block is skipped, so volumes and quality changed by the player
    // survive later starts.
    if (prefs.GetInt("GameRanBool") == 0)
    {
        // The marker goes last, so that a run cut short before it writes the defaults again next time.
        prefs.SetFloat("SFXSliderSave", 10);
        prefs.SetFloat("MusicSliderSave", 10);
        prefs.SetInt("Quality", 5);
        prefs.SetInt("GameRanBool", 1);
    }
    // Read back from the store, so both cases share this line: 5 after a first run, the saved
    // level otherwise.
    engine().quality().SetQualityLevel(prefs.GetInt("Quality"));
    // `DelayedStart` can also be called from outside; a second registration would overwrite the
    // first id, and `OnDestroy` could no longer remove that handler.
    if (_sceneLoadHandler == 0)
    {
        _sceneLoadHandler = engine().sceneManager().AddSceneLoadedHandler(
            [self = Platform::Ref<SoundEventRaiser>(this)](Platform::Scene& scene)
            {
                if (SoundEventRaiser* raiser = self.get())
                {
                    raiser->OnSceneLoad(scene);
                }
            });
    }
    // The handler covers later loads; menus already in the active scene are bound by this direct
    // call.
    OnSceneLoad();
    // Raised on the channels directly, since `MusicSliderEvent` and `SFXSliderEvent` would store
    // again the value just read. After a first run both channels receive 10.
    RaiseIfSet(musicSliderEvent, prefs.GetFloat("MusicSliderSave"));
    RaiseIfSet(sfxSliderEvent, prefs.GetFloat("SFXSliderSave"));
}

void SoundEventRaiser::OnSceneLoad()
{
    Platform::Scene* active = engine().activeScene();
    if (active == nullptr)
    {
        return;
    }
    // Entries of destroyed menus go first, so the list does not grow with each load. With A kept,
    // B gone and C new, [A, B] becomes [A], A is skipped below, and the list ends as [A, C].
    std::erase_if(_subscribedMenus, [](const Platform::Ref<UIMenu>& m) { return !m; });
    for (UIMenu* menu : active->FindObjectsOfType<UIMenu>(true))
    {
        // A controller kept across a load is already subscribed: a second set of handlers would sound every
        // button twice and store every volume twice.
        if (std::find(_subscribedMenus.begin(), _subscribedMenus.end(), menu) != _subscribedMenus.end())
        {
            continue;
        }
        _subscribedMenus.emplace_back(menu);
        // The handlers hold the raiser by reference-that-knows-it-is-gone: a menu may outlive it.
        const Platform::Ref<SoundEventRaiser> self(this);
        menu->startGameEvent.Add(
            [self]
            {
                if (SoundEventRaiser* r = self.get())
                {
                    r->NewGameEvent();
                }
            });
        menu->musicSliderEvent.Add(
            [self](float value)
            {
                if (SoundEventRaiser* r = self.get())
                {
                    r->MusicSliderEvent(value);
                }
            });
        menu->sfxSliderEvent.Add(
            [self](float value)
            {
                if (SoundEventRaiser* r = self.get())
                {
                    r->SFXSliderEvent(value);
                }
            });
        menu->menuButtonPressEvent.Add(
            [self]
            {
                if (SoundEventRaiser* r = self.get())
                {
                    r->MenuButtonPressEvent();
                }
            });
        menu->gamePauseState.Add(
            [self](bool paused)
            {
                if (SoundEventRaiser* r = self.get())
                {
                    r->InMenuEvent(paused);
                }
            });
    }
}

// The search goes to the active scene, so a load that leaves another scene active binds nothing
// from the one just loaded.
void SoundEventRaiser::OnSceneLoad(Platform::Scene&)
{
    OnSceneLoad();
}

void SoundEventRaiser::InMenuEvent(bool isMenu)
{
    if (isMenu)
    {
        RaiseIfSet(inMenuEvent);
    }
}

void SoundEventRaiser::NewGameEvent()
{
    RaiseIfSet(newGameEvent);
}

void SoundEventRaiser::MusicSliderEvent(float value)
{
    // Stored before the raise, so a listener that reads the preference while handling the event
    // finds the new value.
    engine().preferences().SetFloat("MusicSliderSave", value);
    RaiseIfSet(musicSliderEvent, value);
}

void SoundEventRaiser::SFXSliderEvent(float value)
{
    engine().preferences().SetFloat("SFXSliderSave", value);
    RaiseIfSet(sfxSliderEvent, value);
}

void SoundEventRaiser::MenuButtonPressEvent()
{
    RaiseIfSet(menuButtonPressEvent);
}

// No menu callback leads here or to `InMemoryEvent`; both run when called directly or through
// their reflected names.
void SoundEventRaiser::InHubEvent()
{
    RaiseIfSet(inHubEvent);
}

void SoundEventRaiser::InMemoryEvent()
{
    RaiseIfSet(inMemoryEvent);
}

void SoundEventRaiser::Reflect(Platform::Reflector& r)
{
    r.Field("newGameEvent", &SoundEventRaiser::newGameEvent);
    r.Field("inMenuEvent", &SoundEventRaiser::inMenuEvent);
    r.Field("inHubEvent", &SoundEventRaiser::inHubEvent);
    r.Field("inMemoryEvent", &SoundEventRaiser::inMemoryEvent);
    r.Field("menuButtonPressEvent", &SoundEventRaiser::menuButtonPressEvent);
    r.Field("musicSliderEvent", &SoundEventRaiser::musicSliderEvent);
    r.Field("sfxSliderEvent", &SoundEventRaiser::sfxSliderEvent);
    r.Method("DelayedStart", &SoundEventRaiser::DelayedStart);
    // `OnSceneLoad` is overloaded, so the cast is needed to pick the version without a parameter;
    // the bare address would be ambiguous.
    r.Method("OnSceneLoad", static_cast<void (SoundEventRaiser::*)()>(&SoundEventRaiser::OnSceneLoad));
    r.Method("InMenuEvent", &SoundEventRaiser::InMenuEvent);
    r.Method("NewGameEvent", &SoundEventRaiser::NewGameEvent);
    r.Method("MusicSliderEvent", &SoundEventRaiser::MusicSliderEvent);
    r.Method("SFXSliderEvent", &SoundEventRaiser::SFXSliderEvent);
    r.Method("MenuButtonPressEvent", &SoundEventRaiser::MenuButtonPressEvent);
    r.Method("InHubEvent", &SoundEventRaiser::InHubEvent);
    r.Method("InMemoryEvent", &SoundEventRaiser::InMemoryEvent);
}

WISTMOOR_REGISTER_COMPONENT(SoundEventRaiser);

} // namespace Wistmoor
