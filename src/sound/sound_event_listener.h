#pragma once

#include "core/game_events.h"
#include "platform/core/object.h"
#include "sound/sound_event.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace Wistmoor
{

/// The bridge from an event channel of payload T (channel type E) to one sound event (type SE): a raise triggers
/// the sound event with the payload as its value.
template <class T, class E, class SE>
class SoundEventListener : public IGameEventListener<T>
{
public:
    SoundEventListener() = default;

    SoundEventListener(E* channel, SE* soundEvent)
        : gameEvent(channel)
        , soundEventClass(soundEvent)
    {
    }

    // The channel keeps a plain pointer to this listener: a copy would not be registered, a move would leave it
    // pointing at the old place.
    SoundEventListener(const SoundEventListener&) = delete;
    SoundEventListener& operator=(const SoundEventListener&) = delete;

    /// Withdraws from the channel, so that a raise after the listener is gone never reaches it.
    ~SoundEventListener() override { Disable(); }

    E* GameEvent() const { return gameEvent.get(); }

    void SetGameEvent(E* channel) { gameEvent = Platform::Ref<E>(channel); }

    SE* SoundEventClass() const { return soundEventClass; }

    void SetSoundEventClass(SE* soundEvent) { soundEventClass = soundEvent; }

    /// Registers with the channel, when one is set.
    void Enable()
    {
        if (E* channel = gameEvent.get())
        {
            channel->RegisterListener(this);
        }
    }

    /// Withdraws from the channel, when one is set; the manager calls it when it is destroyed.
    void Disable()
    {
        if (E* channel = gameEvent.get())
        {
            channel->UnregisterListener(this);
        }
    }

    /// Triggers the sound event: 0 for a void channel, the payload for a float channel.
    void OnEventRaised(T item) override
    {
        float value = 0;
        if constexpr (std::is_same_v<T, Void>)
        {
            value = 0;
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            // The payload arrives through its seven-digit text form, so values finer than that come rounded.
            char text[32];
            std::snprintf(text, sizeof text, "%.7g", static_cast<double>(item));
            value = std::strtof(text, nullptr);
        }
        else
        {
            return;
        }
        if (soundEventClass != nullptr)
        {
            soundEventClass->EventRaised(value);
        }
    }

private:
    Platform::Ref<E> gameEvent;
    SE* soundEventClass = nullptr;
};

/// Triggers a sound event from a channel without payload.
class SoundVoidEventListener : public SoundEventListener<Void, VoidEvent, SoundEvent>
{
public:
    using SoundEventListener::SoundEventListener;
};

/// Triggers a sound event from a float channel, with its payload.
class SoundFloatEventListener : public SoundEventListener<float, FloatEvent, SoundEvent>
{
public:
    using SoundEventListener::SoundEventListener;
};

} // namespace Wistmoor
