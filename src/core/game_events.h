#pragma once

#include "platform/assets/asset.h"
#include "platform/reflection/call_list.h"
#include "platform/scene/component.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Wistmoor
{

/// The empty payload of channels that carry nothing.
struct Void
{
};

/// Anything that can be registered on a channel of payload T.
template <class T>
class IGameEventListener
{
public:
    virtual ~IGameEventListener() = default;

    virtual void OnEventRaised(T item) = 0;
};

namespace Detail
{
/// Writes a channel raise to the run's trace.
void TraceRaise(const std::string& channel);
void TraceRaise(const std::string& channel, float value);
void TraceRaise(const std::string& channel, std::int32_t value);
} // namespace Detail

/// A channel asset that broadcasts one kind of event to its registered listeners, newest listener first.
template <class T>
class BaseGameEvent : public Platform::Asset
{
public:
    /// Appends the listener unless it is already registered.
    void RegisterListener(IGameEventListener<T>* listener)
    {
        if (listener != nullptr &&
            std::find(eventListeners.begin(), eventListeners.end(), listener) == eventListeners.end())
        {
            eventListeners.push_back(listener);
        }
    }

    /// Removes the listener if it is registered.
    void UnregisterListener(IGameEventListener<T>* listener)
    {
        auto it = std::find(eventListeners.begin(), eventListeners.end(), listener);
        if (it != eventListeners.end())
        {
            eventListeners.erase(it);
        }
    }

    /// Notifies every listener registered before the raise, the most recently registered first.
    void Raise(T item)
    {
        if constexpr (std::is_same_v<T, Void>)
        {
            Detail::TraceRaise(name());
        }
        else
        {
            Detail::TraceRaise(name(), item);
        }
        // Counting down lets a listener unregister itself without disturbing the rest; listeners registered during
        // the raise sit above the starting index. The bound check keeps a listener that removes others from
        // sending the walk past the end of the list.
        for (int i = static_cast<int>(eventListeners.size()) - 1; i >= 0; --i)
        {
            if (i < static_cast<int>(eventListeners.size()))
            {
                eventListeners[static_cast<std::size_t>(i)]->OnEventRaised(item);
            }
        }
    }

    const std::vector<IGameEventListener<T>*>& listeners() const { return eventListeners; }

private:
    std::vector<IGameEventListener<T>*> eventListeners;
};

/// A channel without payload.
class VoidEvent : public BaseGameEvent<Void>
{
public:
    void Raise() { BaseGameEvent<Void>::Raise(Void{}); }

    static void Reflect(Platform::Reflector& r);
};

/// A channel with a float payload, such as a volume slider's value.
class FloatEvent : public BaseGameEvent<float>
{
public:
    static void Reflect(Platform::Reflector& r);
};

/// A channel with an int payload.
class IntEvent : public BaseGameEvent<std::int32_t>
{
public:
    static void Reflect(Platform::Reflector& r);
};

/// The response list of a void listener: calls get no payload (only their fixed arguments).
class TesselVoidEvent : public Platform::CallList
{
public:
    TesselVoidEvent()
        : CallList(Platform::ArgKind::None)
    {
    }

    void Invoke(Void) const { CallList::Invoke(); }
};

/// The response list of a float listener: calls without a fixed argument get the raised float.
class TesselFloatEvent : public Platform::CallList
{
public:
    TesselFloatEvent()
        : CallList(Platform::ArgKind::Float)
    {
    }

    void Invoke(float value) const { CallList::Invoke(Platform::MethodArg(value)); }
};

/// The response list of an int listener: calls without a fixed argument get the raised int.
class TesselIntEvent : public Platform::CallList
{
public:
    TesselIntEvent()
        : CallList(Platform::ArgKind::Int)
    {
    }

    void Invoke(std::int32_t value) const { CallList::Invoke(Platform::MethodArg(static_cast<int>(value))); }
};

/// A component that registers on a channel while enabled and runs its response list when the channel is raised.
template <class T, class E, class R>
class BaseGameEventListener : public Platform::Component, public IGameEventListener<T>
{
public:
    /// The channel; may be empty. Setting it replaces the link only: the registration stays where it was.
    E* GameEvent() const { return gameEvent.get(); }

    void SetGameEvent(E* channel) { gameEvent = Platform::Ref<E>(channel); }

    void OnEnable() override
    {
        if (E* channel = gameEvent.get())
        {
            channel->RegisterListener(this);
        }
    }

    void OnDisable() override
    {
        if (E* channel = gameEvent.get())
        {
            channel->UnregisterListener(this);
        }
    }

    void OnEventRaised(T item) override
    {
        if (!tesselEventResponse.empty())
        {
            tesselEventResponse.Invoke(item);
        }
    }

    Platform::Ref<E> gameEvent;
    R tesselEventResponse;

    template <class Self>
    static void ReflectListener(Platform::Reflector& r)
    {
        r.Field("gameEvent", &Self::gameEvent);
        r.Field("tesselEventResponse", &Self::tesselEventResponse);
        r.Method("OnEventRaised", &Self::OnEventRaised);
    }
};

class VoidListener : public BaseGameEventListener<Void, VoidEvent, TesselVoidEvent>
{
public:
    static void Reflect(Platform::Reflector& r);
};

class FloatListener : public BaseGameEventListener<float, FloatEvent, TesselFloatEvent>
{
public:
    static void Reflect(Platform::Reflector& r);
};

class IntListener : public BaseGameEventListener<std::int32_t, IntEvent, TesselIntEvent>
{
public:
    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
