/*
 * Resets position and rotation in world space but scale locally, so a parent's scale still applies
 * afterwards.
 */
#include "story/extension_methods.h"

#include "platform/scene/transform.h"

namespace Wistmoor::ExtensionMethods
{

void Reset(Platform::Transform& transform)
{
    transform.SetPosition(Platform::Vector3::zero());
    transform.SetRotation(Platform::Quaternion::identity());
    transform.SetLocalScale(Platform::Vector3::one());
}

} // namespace Wistmoor::ExtensionMethods
