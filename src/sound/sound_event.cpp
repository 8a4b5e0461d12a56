/*
 * Carries out one configured audio action whenever its manager triggers it. EventRaised stores the
 * payload and either calls SelectBehavior at once or has the manager start a delay, after which
 * WaitForDelay reaches the same dispatch. From there the action becomes an event post, a state, a
 * switch or a game parameter. Engine callbacks return through the manager into Callback, which
 * passes one shared message to the configured receivers. The manager reference, the index and
 * SetUpEvent must be in place before a delayed trigger.
 */
#include "sound/sound_event.h"

#include "platform/audio/audio_engine.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "sound/sound_event_listener.h"
#include "sound/sound_manager.h"

#include <climits>
#include <cmath>

namespace Wistmoor
{

using Platform::GameObject;

namespace
{

const char* const defaultObjectWarning = "SoundManager: Target GameObject is not set! - Using default object instead";
const char* const defaultObjectPostError =
    "SoundManager: Target GameObject is not set! - Playing event from default object instead";

// Registers the names as a side effect of initialising a constant that is not read afterwards. The
// numbers repeat the enumerators' values in the header and must change together with them.
[[maybe_unused]] const bool enumNames = []
{
    auto& registry = Platform::TypeRegistry::Instance();
    registry.RegisterEnumNames<SoundEvent::EventTypeEnum>({{"VoidEvent", 0},
                                                           {"FloatEvent", 1},
                                                           {"OnTriggerEnter", 2},
                                                           {"OnTriggerExit", 3},
                                                           {"Start", 4},
                                                           {"ExternalRaise", 5},
                                                           {"OnTriggerStay", 6}});
    registry.RegisterEnumNames<SoundEvent::BehaviorEnum>({{"Event", 0}, {"State", 1}, {"Switch", 2}, {"RTPC", 3}});
    return true;
}();

/// Whole seconds of a fade, in milliseconds: the fraction is dropped, so 0.9 s is no fade and 2.7 s is 2000 ms.
int WholeSecondsInMilliseconds(float seconds)
{
    const float whole = std::trunc(seconds);
    // Written as a negation so that NaN, which fails the comparison, gives 0 just like fractions
    // below one second and negative values.
    if (!(whole > 0))
    {
        return 0;
    }
    // With a 32-bit int the cap is 2147483 seconds, so the product is at most 2147483000 and the
    // multiplication cannot overflow.
    constexpr float longest = static_cast<float>(INT_MAX / 1000);
    return static_cast<int>(whole < longest ? whole : longest) * 1000;
}

} // namespace

void SoundEvent::CallbackData::CallFunction(EventCallbackMessage& message) const
{
    // Inside this struct the plain name GameObject means the member, so the type has to be
    // qualified.
    Platform::GameObject* receiver = GameObject.get();
    // Callback types are bits: Flags of 5 (1 + 4) lets type 4 through and drops type 2.
    if ((Flags.bits & static_cast<std::uint32_t>(message.type)) == 0 || receiver == nullptr)
    {
        return;
    }
    // Receivers get a pointer to the shared message, which the next callback overwrites; one that
    // needs the contents later must copy them.
    receiver->SendMessage(FunctionName, Platform::MethodArg(static_cast<Platform::Object*>(&message)), false);
}

void SoundEvent::SetUpEvent()
{
    _triggerDelayWait = Platform::Wait{triggerDelay};
}

void SoundEvent::EventRaised(float value)
{
    // Stored before the fired check: a run-once event with a 2 s delay, raised with 3 and then
    // with 5 during the wait, acts once, with 5.
    _parsedValue = value;
    if (!_eventFired)
    {
        if (triggerDelay <= 0)
        {
            SelectBehavior();
        }
        else if (SoundManager* manager = thisSoundManager.get())
        {
            // The manager runs the wait and is told which of its events is meant by index; without
            // a manager a delayed trigger performs nothing.
            manager->StartEventDelay(soundEventId);
        }
    }
    // Set whether or not this trigger acted: a run-once event triggered again during its delay stays quiet, and the
    // pending delay then acts with the newest value.
    if (runOnce)
    {
        _eventFired = true;
    }
}

void SoundEvent::ResetEventFired()
{
    // Clears only the flag: a delay already running goes on, and the last payload is kept.
    _eventFired = false;
}

Platform::Sequence SoundEvent::WaitForDelay()
{
    // The suspended coroutine holds a pointer to this record, so the record must stay alive and at
    // the same address until it resumes. Settings are read after the wait, so changes made
    // meanwhile take effect.
    co_await _triggerDelayWait;
    SelectBehavior();
}

void SoundEvent::SelectBehavior()
{
    switch (behaviorSelector)
    {
        case BehaviorEnum::Event:
            eventHandler();
            break;
        case BehaviorEnum::State:
            if (sonvarState.IsValid())
            {
                if (Platform::AudioEngine* audio = Audio())
                {
                    audio->SetState(sonvarState.groupId, sonvarState.valueId);
                }
            }
            break;
        case BehaviorEnum::Switch:
            // Always on the manager's own object: switches belong to the object that plays the switched sounds.
            if (sonvarSwitch.IsValid())
            {
                if (Platform::AudioEngine* audio = Audio())
                {
                    audio->SetSwitch(sonvarSwitch.groupId, sonvarSwitch.valueId, soundManagerGameObject.get());
                }
            }
            break;
        case BehaviorEnum::RTPC:
            RTPCHandler();
            break;
    }
}

void SoundEvent::eventHandler()
{
    // An action on the event takes precedence over callbacks: with both switches on, nothing is
    // posted and no callback is requested.
    if (useActionOnEvent)
    {
        Platform::AudioEngine* audio = Audio();
        if (!sonvarEvent.IsValid() || audio == nullptr)
        {
            return;
        }
        bool fellBack = false;
        GameObject* target = ChosenObject(fellBack);
        audio->ExecuteActionOnEvent(sonvarEvent.id, actionOnEventType, target,
                                    WholeSecondsInMilliseconds(transitionDuration), curveInterpolation);
        if (fellBack)
        {
            Platform::Log::Warning(defaultObjectWarning);
        }
    }
    else if (useCallbacks)
    {
        Platform::AudioEngine* audio = Audio();
        if (!sonvarEvent.IsValid() || audio == nullptr)
        {
            return;
        }
        // The callback reaches this event through its manager, so that one arriving after the manager is gone
        // finds nothing instead of a destroyed record.
        Platform::AudioCallback forward;
        if (thisSoundManager)
        {
            forward = [manager = thisSoundManager, index = soundEventId](void* cookie, Platform::AudioCallbackType type,
                                                                         const Platform::AudioCallbackInfo& info)
            {
                SoundManager* m = manager.get();
                // The list may have changed size since the post, so the index is checked against
                // its present size.
                if (m != nullptr && index >= 0 && index < static_cast<int>(m->soundEvents.size()))
                {
                    m->soundEvents[static_cast<std::size_t>(index)].Callback(cookie, type, info);
                }
            };
        }
        // One instance per entry; each entry's mask only decides what is asked for on its own post.
        const std::vector<CallbackData> entries = callbacks;
        // The target settings play no part here: each entry posts on its own object, so three
        // entries start the event three times and an empty list posts nothing.
        for (const CallbackData& entry : entries)
        {
            audio->PostEvent(sonvarEvent.id, entry.GameObject.get(), entry.Flags, forward, nullptr);
        }
    }
    else
    {
        PlaySonvarEvent();
    }
}

void SoundEvent::PlaySonvarEvent()
{
    // Outside callers can reach this method directly, so the behaviour is checked here although
    // eventHandler runs only for Event.
    if (!sonvarEvent.IsValid() || behaviorSelector != BehaviorEnum::Event)
    {
        return;
    }
    Platform::AudioEngine* audio = Audio();
    if (audio == nullptr)
    {
        return;
    }
    bool fellBack = false;
    GameObject* target = ChosenObject(fellBack);
    audio->PostEvent(sonvarEvent.id, target);
    if (fellBack)
    {
        Platform::Log::Error(defaultObjectPostError);
    }
}

void SoundEvent::Callback(void*, Platform::AudioCallbackType type, const Platform::AudioCallbackInfo& info)
{
    // Hold the message and the receivers: a receiver may change this event's settings while it is being told.
    std::shared_ptr<EventCallbackMessage> message = EventCallbackMsg;
    // The pointer is public and may have been cleared; the replacement is stored so that later
    // callbacks reuse it.
    if (!message)
    {
        message = EventCallbackMsg = std::make_shared<EventCallbackMessage>();
    }
    // Must be set before the loop, because CallFunction compares this type with each entry's
    // flags.
    message->type = type;
    message->info = info;
    const std::vector<CallbackData> entries = callbacks;
    // Entries are offered callbacks from one another's posts too: with two entries asking for the
    // same type, one such callback from each of the two instances makes four calls.
    for (const CallbackData& entry : entries)
    {
        entry.CallFunction(*message);
    }
}

void SoundEvent::RTPCHandler()
{
    Platform::AudioEngine* audio = Audio();
    if (!sonvarRTPC.IsValid() || audio == nullptr)
    {
        return;
    }

    // Distance mode wins over the role: a distance is always written, never read.
    if (objDistanceToRtpc)
    {
        if (rtpcGlobal)
        {
            // No fallback here: a missing target measures from nothing, which gives 0.
            const GameObject* from = useOtherGameObject ? targetGameObject.get() : soundManagerGameObject.get();
            audio->SetRTPCValue(sonvarRTPC.id, GetDistanceBetweenObjects(from, secondGameObject.get()));
        }
        else
        {
            bool fellBack = false;
            const GameObject* from = ChosenObject(fellBack);
            audio->SetRTPCValue(sonvarRTPC.name, GetDistanceBetweenObjects(from, secondGameObject.get()));
            if (fellBack)
            {
                Platform::Log::Warning(defaultObjectWarning);
            }
        }
        return;
    }

    if (rtpcRoleBool)
    {
        float value = 0;
        // The first source that applies wins: the custom value, then the event's payload, then the
        // variable. With both switches on, a custom 2 beats a payload of 7; with no source at all,
        // nothing is written, not even 0.
        if (setCustomRtpcFloat)
        {
            value = customValue;
        }
        else if (useValueFromEvent)
        {
            value = _parsedValue;
        }
        else if (const FloatVariable* variable = rtpcVariableAsset.get())
        {
            value = variable->value;
        }
        else
        {
            return;
        }
        // Setting always goes to the global value, whichever way the parameter is addressed.
        if (rtpcGlobal)
        {
            audio->SetRTPCValue(sonvarRTPC.id, value);
        }
        else
        {
            audio->SetRTPCValue(sonvarRTPC.name, value);
        }
        return;
    }

    FloatVariable* variable = rtpcVariableAsset.get();
    // Reading needs somewhere to put the result, so without a variable the engine is not asked.
    if (variable == nullptr)
    {
        return;
    }
    if (rtpcGlobal)
    {
        variable->value = audio->GetRTPCValue(sonvarRTPC.id);
    }
    else
    {
        // Unlike setting, a non-global read asks for the value on one object, so the choice of
        // object matters here.
        bool fellBack = false;
        const GameObject* from = ChosenObject(fellBack);
        variable->value = audio->GetRTPCValue(sonvarRTPC.id, from);
        if (fellBack)
        {
            Platform::Log::Warning(defaultObjectWarning);
        }
    }
}

float SoundEvent::GetDistanceBetweenObjects(const GameObject* from, const GameObject* to)
{
    // A missing end gives the same 0 as two objects in one place; callers cannot tell them apart.
    // Otherwise (0, 0, 0) to (3, 4, 0) gives 5.
    if (from == nullptr || to == nullptr)
    {
        return 0;
    }
    return Platform::Vector3::Distance(from->transform().position(), to->transform().position());
}

GameObject* SoundEvent::ChosenObject(bool& fellBack) const
{
    fellBack = false;
    if (useOtherGameObject)
    {
        if (GameObject* target = targetGameObject.get())
        {
            return target;
        }
        // Raised only when another object was asked for and is missing; using the manager's object
        // by choice is not reported. The returned pointer can still be null if that object is
        // gone.
        fellBack = true;
    }
    return soundManagerGameObject.get();
}

Platform::AudioEngine* SoundEvent::Audio() const
{
    Platform::Engine* engine = nullptr;
    if (const SoundManager* manager = thisSoundManager.get())
    {
        engine = &manager->engine();
    }
    else
    {
        engine = Platform::Engine::Current();
    }
    return engine != nullptr ? engine->GetSystem<Platform::AudioEngine>() : nullptr;
}

} // namespace Wistmoor
