/*
 * Reflects and registers the shared variable assets; BasicReference::value() reads the reflected
 * `value` member at each call, so a change shows at the next read.
 */
#include "core/shared_variables.h"

#include "platform/reflection/type_registry.h"

namespace Wistmoor
{

void BoolVariable::Reflect(Platform::Reflector& r)
{
    r.Field("value", &BoolVariable::value);
}

void FloatVariable::Reflect(Platform::Reflector& r)
{
    r.Field("value", &FloatVariable::value);
}

void IntVariable::Reflect(Platform::Reflector& r)
{
    r.Field("value", &IntVariable::value);
}

WISTMOOR_REGISTER_ASSET(BoolVariable);
WISTMOOR_REGISTER_ASSET(FloatVariable);
WISTMOOR_REGISTER_ASSET(IntVariable);

} // namespace Wistmoor
