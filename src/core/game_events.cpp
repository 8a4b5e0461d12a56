/*
 * Writes channel raises to the trace and reflects the channel and listener types.
 * BaseGameEvent::Raise calls TraceRaise before it notifies listeners, so a raise is traced ahead
 * of the further raises its listeners cause.
 */
#include "core/game_events.h"

#include "platform/core/trace.h"
#include "platform/reflection/type_registry.h"

namespace Wistmoor
{

namespace Detail
{

void TraceRaise(const std::string& channel)
{
    // Checked first so that a raise builds no JSON while tracing is off.
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("raise", Platform::Json{{"channel", channel}});
    }
}

void TraceRaise(const std::string& channel, float value)
{
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("raise", Platform::Json{{"channel", channel}, {"value", value}});
    }
}

// Keeps int payloads exact: passed as a float, 16777217 would be traced as 16777216.
void TraceRaise(const std::string& channel, std::int32_t value)
{
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("raise", Platform::Json{{"channel", channel}, {"value", value}});
    }
}

} // namespace Detail

void VoidEvent::Reflect(Platform::Reflector& r)
{
    // This Raise hides the base's Raise(Void), so the registered method takes no argument and
    // supplies the empty payload itself.
    r.Method("Raise", static_cast<void (VoidEvent::*)()>(&VoidEvent::Raise));
}

void FloatEvent::Reflect(Platform::Reflector& r)
{
    r.Method("Raise", &FloatEvent::Raise);
}

void IntEvent::Reflect(Platform::Reflector& r)
{
    r.Method("Raise", &IntEvent::Raise);
}

void VoidListener::Reflect(Platform::Reflector& r)
{
    // Listed directly because ReflectListener would also register OnEventRaised, whose parameter
    // here is a Void.
    r.Field("gameEvent", &VoidListener::gameEvent);
    r.Field("tesselEventResponse", &VoidListener::tesselEventResponse);
}

void FloatListener::Reflect(Platform::Reflector& r)
{
    ReflectListener<FloatListener>(r);
}

void IntListener::Reflect(Platform::Reflector& r)
{
    ReflectListener<IntListener>(r);
}

WISTMOOR_REGISTER_ASSET(VoidEvent);
WISTMOOR_REGISTER_ASSET(FloatEvent);
WISTMOOR_REGISTER_ASSET(IntEvent);
WISTMOOR_REGISTER_COMPONENT(VoidListener);
WISTMOOR_REGISTER_COMPONENT(FloatListener);
WISTMOOR_REGISTER_COMPONENT(IntListener);

} // namespace Wistmoor
