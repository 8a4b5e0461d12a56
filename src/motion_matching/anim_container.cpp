/*
 * Looks clip names up in the container's list and exposes that list to reflection under a fixed
 * field name.
 */
#include "motion_matching/anim_container.h"

#include "platform/reflection/type_registry.h"

#include <algorithm>

namespace Wistmoor::MotionMatching
{

bool AnimContainer::HasClip(const std::string& clipName) const
{
    // Linear search, letter case included; an empty list gives false.
    return std::find(animationClips.begin(), animationClips.end(), clipName) != animationClips.end();
}

void AnimContainer::Reflect(Platform::Reflector& r)
{
    r.Field("animationClips", &AnimContainer::animationClips);
}

WISTMOOR_REGISTER_ASSET(AnimContainer);

} // namespace Wistmoor::MotionMatching
