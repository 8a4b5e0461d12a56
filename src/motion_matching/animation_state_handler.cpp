/*
 * Both state callbacks filter by state name, then pass the layer's target weight to the scene's
 * MotionMatching component, which `Find` supplies.
 */
#include "motion_matching/animation_state_handler.h"

#include "motion_matching/motion_matching.h"
#include "platform/animation/animator.h"
#include "platform/scene/scene.h"

namespace Wistmoor::MotionMatching
{

MotionMatching* AnimationStateHandler::Find(Platform::Animator& animator)
{
    // A search that finds nothing is repeated at the next matching state change.
    if (!_mm)
    {
        _mm = animator.scene().FindObjectOfType<MotionMatching>();
    }
    return _mm.get();
}

void AnimationStateHandler::OnStateEnter(Platform::Animator& animator, const std::string& stateName, int layerIndex)
{
    if (stateName == motionMatchingState)
    {
        // Null when the scene has no such component; the entry is then ignored.
        if (MotionMatching* mm = Find(animator))
        {
            mm->ChangeLayerWeight(layerIndex, 0);
        }
    }
}

void AnimationStateHandler::OnStateExit(Platform::Animator& animator, const std::string& stateName, int layerIndex)
{
    if (stateName == motionMatchingState)
    {
        if (MotionMatching* mm = Find(animator))
        {
            // Reverses the 0 requested on entry.
            mm->ChangeLayerWeight(layerIndex, 1);
        }
    }
}

WISTMOOR_REGISTER_STATE_HOOK(AnimationStateHandler);

} // namespace Wistmoor::MotionMatching
