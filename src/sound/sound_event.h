#pragma once

#include "core/game_events.h"
#include "core/shared_variables.h"
#include "platform/audio/audio_types.h"
#include "platform/core/object.h"
#include "platform/scene/game_object.h"
#include "platform/timing/sequence.h"

#include <memory>
#include <string>
#include <vector>

namespace Wistmoor
{

namespace Platform
{
class AudioEngine;
}

class SoundFloatEventListener;
class SoundManager;
class SoundVoidEventListener;

/// What an audio-engine callback carried; receivers of a sound event's callbacks get it by name as their argument.
class EventCallbackMessage : public Platform::Object
{
public:
    /// The kind of callback (end of event, marker, ...).
    Platform::AudioCallbackType type{};
    /// Never filled in by the sound event; kept for receivers that want to note who sent it.
    Platform::Ref<Platform::GameObject> sender;
    /// The playing instance, event, marker or duration the callback reports.
    Platform::AudioCallbackInfo info;
};

/// One configurable audio action of a `SoundManager`: post or act on an audio event, set a state, a switch or a game
/// parameter, at once or after a delay, whenever the manager triggers it.
class SoundEvent
{
public:
    /// What triggers the event; the manager reads it.
    enum class EventTypeEnum
    {
        VoidEvent = 0,
        FloatEvent = 1,
        OnTriggerEnter = 2,
        OnTriggerExit = 3,
        Start = 4,
        ExternalRaise = 5,
        OnTriggerStay = 6,
    };

    /// Which behaviour the event performs.
    enum class BehaviorEnum
    {
        Event = 0,
        State = 1,
        Switch = 2,
        RTPC = 3,
    };

    /// One receiver of audio-engine callbacks: the object the audio event is posted on, and the operation that the
    /// callbacks of the types in `Flags` are forwarded to.
    struct CallbackData
    {
        Platform::AudioCallbackMask Flags;
        std::string FunctionName;
        Platform::Ref<Platform::GameObject> GameObject;

        /// Calls `FunctionName` with the message on every component of `GameObject` that has it, when the message's
        /// type is one of `Flags`; otherwise nothing.
        void CallFunction(EventCallbackMessage& message) const;

        template <class V>
        void VisitFields(V& v)
        {
            v("Flags", Flags);
            v("FunctionName", FunctionName);
            v("GameObject", GameObject);
        }
    };

    //--- Set by the manager at set-up.
    Platform::Ref<SoundManager> thisSoundManager;
    int soundEventId = 0;

    EventTypeEnum triggerTypeSelector = EventTypeEnum::VoidEvent;
    std::shared_ptr<SoundVoidEventListener> soundEventListener;
    std::shared_ptr<SoundFloatEventListener> soundFloatEventListener;
    /// Seconds of game time between a trigger and the behaviour; 0 or less acts at once.
    float triggerDelay = 0;
    Platform::Ref<VoidEvent> triggerEvent;
    Platform::Ref<FloatEvent> triggerFloatEvent;
    /// Game parameters: true sets the parameter, false reads it into `rtpcVariableAsset`.
    bool rtpcRoleBool = false;

private:
    bool _eventFired = false;
    float _parsedValue = 0;

public:
    float customValue = 0;
    /// Fade of an action on an audio event, in seconds; only whole seconds count.
    float transitionDuration = 0;
    BehaviorEnum behaviorSelector = BehaviorEnum::Event;
    /// The manager's object: the default object of every behaviour.
    Platform::Ref<Platform::GameObject> soundManagerGameObject;
    Platform::Ref<Platform::GameObject> targetGameObject;
    /// The far end of a distance measurement.
    Platform::Ref<Platform::GameObject> secondGameObject;
    /// Reused for every callback of this event.
    std::shared_ptr<EventCallbackMessage> EventCallbackMsg = std::make_shared<EventCallbackMessage>();
    std::vector<CallbackData> callbacks;
    Platform::AudioEventRef sonvarEvent;
    Platform::AudioStateRef sonvarState;
    Platform::AudioSwitchRef sonvarSwitch;
    Platform::AudioParameterRef sonvarRTPC;
    Platform::Ref<FloatVariable> rtpcVariableAsset;
    Platform::AudioActionType actionOnEventType = Platform::AudioActionType::Stop;
    Platform::AudioCurve curveInterpolation = Platform::AudioCurve::Linear;
    bool useCallbacks = false;
    bool useActionOnEvent = false;
    bool rtpcGlobal = false;
    bool runOnce = false;
    bool useOtherGameObject = false;
    bool setCustomRtpcFloat = false;
    bool objDistanceToRtpc = false;
    bool checkForTag = false;
    bool useValueFromEvent = false;
    std::string tag;

    /// Prepares the wait of `triggerDelay` seconds that every delayed trigger reuses; later changes of the delay do
    /// not change it.
    void SetUpEvent();

    /// The one entry point of every trigger; `value` is the float payload of a float channel, else 0.
    void EventRaised(float value);

    /// Lets a `runOnce` event act again.
    void ResetEventFired();

    /// Posts `sonvarEvent` on the chosen object, without callbacks; nothing unless the behaviour is `Event`.
    void PlaySonvarEvent();

    /// Waits the prepared delay, then performs the behaviour; the manager runs it as one of its sequences.
    Platform::Sequence WaitForDelay();

    /// The target of the audio engine's callbacks: offers the callback to every entry of `callbacks`.
    void Callback(void* cookie, Platform::AudioCallbackType type, const Platform::AudioCallbackInfo& info);

    bool eventFired() const { return _eventFired; }

    float parsedValue() const { return _parsedValue; }

    template <class V>
    void VisitFields(V& v)
    {
        v("triggerTypeSelector", triggerTypeSelector);
        v("triggerDelay", triggerDelay);
        v("triggerEvent", triggerEvent);
        v("triggerFloatEvent", triggerFloatEvent);
        v("rtpcRoleBool", rtpcRoleBool);
        v("customValue", customValue);
        v("transitionDuration", transitionDuration);
        v("behaviorSelector", behaviorSelector);
        v("targetGameObject", targetGameObject);
        v("secondGameObject", secondGameObject);
        v("callbacks", callbacks);
        v("sonvarEvent", sonvarEvent);
        v("sonvarState", sonvarState);
        v("sonvarSwitch", sonvarSwitch);
        v("sonvarRTPC", sonvarRTPC);
        v("rtpcVariableAsset", rtpcVariableAsset);
        v("actionOnEventType", actionOnEventType);
        v("curveInterpolation", curveInterpolation);
        v("useCallbacks", useCallbacks);
        v("useActionOnEvent", useActionOnEvent);
        v("rtpcGlobal", rtpcGlobal);
        v("runOnce", runOnce);
        v("useOtherGameObject", useOtherGameObject);
        v("setCustomRtpcFloat", setCustomRtpcFloat);
        v("objDistanceToRtpc", objDistanceToRtpc);
        v("checkForTag", checkForTag);
        v("useValueFromEvent", useValueFromEvent);
        v("tag", tag);
    }

private:
    void SelectBehavior();
    void eventHandler();
    void RTPCHandler();
    static float GetDistanceBetweenObjects(const Platform::GameObject* from, const Platform::GameObject* to);

    /// `targetGameObject` when asked for and set, else the manager's object; `fellBack` tells the caller to report.
    Platform::GameObject* ChosenObject(bool& fellBack) const;

    /// The audio engine of the manager's engine (or the running engine before set-up); null without one.
    Platform::AudioEngine* Audio() const;

    Platform::Wait _triggerDelayWait;
};

} // namespace Wistmoor
