/*
 * Connects sound events to what fires them and undoes the channel links on destruction. `Start`
 * walks the list once to create listeners, tag strings and stay timers, then raises the
 * level-start events in a second pass. Afterwards the trigger callbacks raise enter and exit
 * events directly, but for stay events they just switch `_customUpdateActive`, which
 * `CustomUpdate` reads on its ticks. The listeners hold plain pointers to elements of
 * `soundEvents`, so that vector must not be resized or reordered once `Start` has run.
 */
#include "sound/sound_manager.h"

#include "platform/audio/audio_engine.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/reflection/type_registry.h"
#include "sound/sound_event_listener.h"

#include <memory>

namespace Wistmoor
{

using EventType = SoundEvent::EventTypeEnum;

namespace
{

// Initialising this constant performs the registration during static initialisation; its value is
// never read. The numbers must stay equal to those of `colliderTypes`.
[[maybe_unused]] const bool colliderNames = []
{
    Platform::TypeRegistry::Instance().RegisterEnumNames<SoundManager::colliderTypes>(
        {{"None", 0}, {"Box", 1}, {"Capsule", 2}, {"Mesh", 3}, {"Sphere", 4}, {"Wheel", 5}});
    return true;
}();

} // namespace

void SoundManager::Start()
{
    // Sized to the event list, so that one index serves both vectors; entries left empty mean "no
    // tag to compare".
    tagStrings.assign(soundEvents.size(), std::string());
    for (std::size_t i = 0; i < soundEvents.size(); ++i)
    {
        SoundEvent& e = soundEvents[i];
        // Comes before `Enable`, because a raise can reach the event as soon as its listener is
        // registered.
        e.SetUpEvent();
        switch (e.triggerTypeSelector)
        {
            case EventType::VoidEvent:
                // The event owns its listener, while the listener points back at the event without
                // owning it. Without a channel, `Enable` registers nothing.
                e.soundEventListener = std::make_shared<SoundVoidEventListener>(e.triggerEvent.get(), &e);
                e.soundEventListener->Enable();
                break;
            case EventType::FloatEvent:
                e.soundFloatEventListener = std::make_shared<SoundFloatEventListener>(e.triggerFloatEvent.get(), &e);
                e.soundFloatEventListener->Enable();
                break;
            case EventType::Start:
                _useStart = true;
                break;
            case EventType::ExternalRaise:
                break;
            case EventType::OnTriggerEnter:
            case EventType::OnTriggerExit:
            case EventType::OnTriggerStay:
                _collisionActive = true;
                // A check switched on with an empty tag leaves the entry empty, and `TagPasses`
                // then refuses every collider.
                if (e.checkForTag && !e.tag.empty())
                {
                    tagStrings[i] = e.tag;
                }
                break;
        }
        // One timer per stay event: a manager with two of them raises its stay events twice per period.
        if (e.triggerTypeSelector == EventType::OnTriggerStay)
        {
            // The timer runs from set-up on; until a qualifying body enters, its ticks end at the
            // flag test in `CustomUpdate`.
            Repeat("CustomUpdate", 0.3f, 0.6f, [this] { CustomUpdate(); });
        }
        e.thisSoundManager = Platform::Ref<SoundManager>(this);
        e.soundEventId = static_cast<int>(i);
        e.soundManagerGameObject = Platform::Ref<Platform::GameObject>(&gameObject());
    }
    // A separate pass, so that no start event is raised before all events have their listeners,
    // ids and references to this manager.
    if (_useStart)
    {
        for (SoundEvent& e : soundEvents)
        {
            if (e.triggerTypeSelector == EventType::Start)
            {
                e.EventRaised(0);
            }
        }
    }
}

void SoundManager::OnDestroy()
{
    for (SoundEvent& e : soundEvents)
    {
        // `Start` makes at most one of the two listeners for an event, and none for the other
        // trigger kinds, so each pointer is tested.
        if (e.soundEventListener)
        {
            e.soundEventListener->Disable();
        }
        if (e.soundFloatEventListener)
        {
            e.soundFloatEventListener->Disable();
        }
    }
}

// Compares with the copy taken in `Start`, so changing an event's `tag` later has no effect here,
// whereas `checkForTag` is read live. The bounds test covers calls made before `tagStrings` is
// filled: a checked event then fails instead of reading past the end.
bool SoundManager::TagPasses(std::size_t index, const std::string& otherTag) const
{
    if (!soundEvents[index].checkForTag)
    {
        return true;
    }
    // A tag check without a tag never passes.
    return index < tagStrings.size() && !tagStrings[index].empty() && otherTag == tagStrings[index];
}

void SoundManager::OnTriggerEnter(Platform::Collider& other)
{
    if (!_collisionActive)
    {
        return;
    }
    const std::string otherTag = other.tag();
    for (std::size_t i = 0; i < soundEvents.size(); ++i)
    {
        const EventType kind = soundEvents[i].triggerTypeSelector;
        if (kind == EventType::OnTriggerEnter && TagPasses(i, otherTag))
        {
            soundEvents[i].EventRaised(0);
        }
        else if (kind == EventType::OnTriggerStay && TagPasses(i, otherTag))
        {
            // Entering raises no stay event by itself; that happens on the next `CustomUpdate`
            // tick.
            _customUpdateActive = true;
        }
    }
}

void SoundManager::OnTriggerExit(Platform::Collider& other)
{
    if (!_collisionActive)
    {
        return;
    }
    const std::string otherTag = other.tag();
    for (std::size_t i = 0; i < soundEvents.size(); ++i)
    {
        const EventType kind = soundEvents[i].triggerTypeSelector;
        if (kind == EventType::OnTriggerExit && TagPasses(i, otherTag))
        {
            soundEvents[i].EventRaised(0);
        }
        else if (kind == EventType::OnTriggerStay && TagPasses(i, otherTag))
        {
            // One flag for all stay events: the first qualifying leave ends them, even with others still inside.
            _customUpdateActive = false;
        }
    }
}

void SoundManager::StartEventDelay(int index)
{
    // Tested while still an int, since -1 cast to `std::size_t` would become a huge index. With
    // three events, 0 to 2 are accepted.
    if (index < 0 || index >= static_cast<int>(soundEvents.size()))
    {
        return;
    }
    StartSequence("WaitForDelay", soundEvents[static_cast<std::size_t>(index)].WaitForDelay());
}

void SoundManager::StartReset()
{
    // Stopping comes first; in the other order it would silence the start sounds just replayed.
    // Without an audio engine the events are still raised.
    if (auto* audio = engine().GetSystem<Platform::AudioEngine>())
    {
        audio->StopAll();
    }
    for (SoundEvent& e : soundEvents)
    {
        if (e.triggerTypeSelector == EventType::Start)
        {
            // Cleared before the raise, so that a run-once event which has already fired can fire
            // again.
            e.ResetEventFired();
            e.EventRaised(0);
        }
    }
}

void SoundManager::StopAll()
{
    Platform::Log::Info("Stopping All Sounds");
    if (auto* audio = engine().GetSystem<Platform::AudioEngine>())
    {
        audio->StopAll();
    }
}

void SoundManager::ExternalRaise()
{
    for (SoundEvent& e : soundEvents)
    {
        if (e.triggerTypeSelector == EventType::ExternalRaise)
        {
            e.EventRaised(0);
        }
    }
}

void SoundManager::CustomUpdate()
{
    // The flag also gates calls made through the reflected name, so these raise nothing while no
    // qualifying body is inside.
    if (!_customUpdateActive)
    {
        return;
    }
    for (SoundEvent& e : soundEvents)
    {
        if (e.triggerTypeSelector == EventType::OnTriggerStay)
        {
            e.EventRaised(0);
        }
    }
}

void SoundManager::AttachCollider(int enumIndex)
{
    // The line names the field's kind; the collider added follows the argument.
    Platform::Log::Info("Attaching " + Platform::ColliderKindName(static_cast<int>(attachCollider)) + " collider to " +
                        gameObject().name());
    Platform::AddCollider(gameObject(), enumIndex);
}

void SoundManager::ResetEventInstance() {}

void SoundManager::Reflect(Platform::Reflector& r)
{
    // `tagStrings` is not listed, because `Start` derives it from the events.
    r.Field("attachCollider", &SoundManager::attachCollider);
    r.Field("soundEvents", &SoundManager::soundEvents);
    r.Method("StartEventDelay", &SoundManager::StartEventDelay);
    r.Method("StartReset", &SoundManager::StartReset);
    r.Method("StopAll", &SoundManager::StopAll);
    r.Method("ExternalRaise", &SoundManager::ExternalRaise);
    r.Method("CustomUpdate", &SoundManager::CustomUpdate);
    r.Method("AttachCollider", &SoundManager::AttachCollider);
    r.Method("ResetEventInstance", &SoundManager::ResetEventInstance);
}

WISTMOOR_REGISTER_COMPONENT(SoundManager);

} // namespace Wistmoor
