#pragma once

#include "core/game_events.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

#include <vector>

namespace Wistmoor
{

namespace Platform
{
class Reflector;
class Scene;
} // namespace Platform

class UIMenu;

/// Writes the settings' first-run defaults, applies the stored quality level, and turns the menu controllers'
/// callbacks into sound channels (new game, in menu, button press, music and effects volume), storing the volumes.
class SoundEventRaiser : public Platform::Component
{
public:
    Platform::Ref<VoidEvent> newGameEvent;
    Platform::Ref<VoidEvent> inMenuEvent;
    Platform::Ref<VoidEvent> inHubEvent;
    Platform::Ref<VoidEvent> inMemoryEvent;
    Platform::Ref<VoidEvent> menuButtonPressEvent;
    /// Raised with the music volume whenever it changes, and once 0.7 s after start.
    Platform::Ref<FloatEvent> musicSliderEvent;
    /// Raised with the effects volume whenever it changes, and once 0.7 s after start.
    Platform::Ref<FloatEvent> sfxSliderEvent;

    /// Calls `DelayedStart` after 0.7 s of game time.
    void Start() override;

    /// Withdraws the scene-load subscription.
    void OnDestroy() override;

    /// First-run defaults, quality level, menu subscriptions now and after every scene load, then the two volumes.
    void DelayedStart();

    /// Subscribes the handlers to every menu controller of the active scene, inactive ones included; a controller
    /// already subscribed is left as it is, so its callbacks raise each channel once however many loads it survives.
    void OnSceneLoad();

    /// The same after a scene load; the scene is not looked at.
    void OnSceneLoad(Platform::Scene& scene);

    /// Raises `inMenuEvent` when the game was paused; nothing when it was resumed.
    void InMenuEvent(bool isMenu);

    void NewGameEvent();

    /// Stores "MusicSliderSave", then raises `musicSliderEvent` with the value.
    void MusicSliderEvent(float value);

    /// Stores "SFXSliderSave", then raises `sfxSliderEvent` with the value.
    void SFXSliderEvent(float value);

    void MenuButtonPressEvent();

    void InHubEvent();

    void InMemoryEvent();

    static void Reflect(Platform::Reflector& r);

private:
    std::vector<Platform::Ref<UIMenu>> _subscribedMenus;
    int _sceneLoadHandler = 0;
};

} // namespace Wistmoor
