/*
 * Compares position, Euler angles and world scale with the origin pose on each update, and logs
 * and resets when one of them differs.
 */
#include "story/lock_transform_to_origin.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/transform.h"
#include "story/extension_methods.h"

namespace Wistmoor
{

namespace
{

/// The game's "has it moved" test: a squared difference of at least 1e-10.
bool Differs(Platform::Vector3 a, Platform::Vector3 b)
{
    // Squared 1e-10 is a length of 0.00001: a shift of 0.001 on one axis gives 1e-6 and counts,
    // one of 0.000001 gives 1e-12 and does not.
    return (a - b).sqrMagnitude() >= 1e-10f;
}

} // namespace

void LockTransformToOrigin::Update()
{
    const Platform::Transform& t = transform();
    if (Differs(t.position(), Platform::Vector3::zero()) || Differs(t.eulerAngles(), Platform::Vector3::zero()) ||
        Differs(t.lossyScale(), Platform::Vector3::one()))
    {
        Platform::Log::Info("A locked object was moved - Resetting Transform. Locked objects cannot be moved! Object "
                            "is: " +
                            name() + ".");
        ExtensionMethods::Reset(transform());
    }
}

WISTMOOR_REGISTER_COMPONENT(LockTransformToOrigin);

} // namespace Wistmoor
