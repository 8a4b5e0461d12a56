#pragma once

#include "platform/animation/state_hook.h"
#include "platform/core/object.h"

#include <string>

namespace Wistmoor::MotionMatching
{

class MotionMatching;

/// A hook on animator states: entering a state named "MotionMatching" fades its layer out (weight 0) so that the
/// motion-matched base layer shows, leaving it fades the layer back in (weight 1). Other states are ignored.
class AnimationStateHandler : public Platform::StateHook
{
public:
    /// The scene's MotionMatching component, searched for on first need and then kept.
    Platform::Ref<MotionMatching> _mm;

    void OnStateEnter(Platform::Animator& animator, const std::string& stateName, int layerIndex) override;

    void OnStateExit(Platform::Animator& animator, const std::string& stateName, int layerIndex) override;

    static constexpr const char* motionMatchingState = "MotionMatching";

private:
    MotionMatching* Find(Platform::Animator& animator);
};

} // namespace Wistmoor::MotionMatching
