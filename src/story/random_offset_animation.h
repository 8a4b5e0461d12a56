#pragma once

#include "platform/animation/state_hook.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class Animator;
class Reflector;
} // namespace Platform

/// Keeps copies of one animated scenery object out of step: a while after the scene starts (at once when a saved
/// game is being restored) it fires the animator trigger "Offset" followed by its number.
class RandomOffsetAnimation : public Platform::Component
{
public:
    /// The animator on this object; linked when the delayed start runs.
    Platform::Ref<Platform::Animator> animator;
    /// The offset trigger's number; 0 fires none.
    int Offset = 0;

    /// Seconds after the scene's start before the trigger fires, unless a saved game is being restored.
    static constexpr float startDelay = 2.5f;

    /// Schedules `DelayedStart`: after 0 s when "loadGameOnAwake" is 1, else after 2.5 s.
    void Start() override;

    /// Links the animator and fires "Offset" + `Offset` when `Offset` is not 0.
    void DelayedStart();

    static void Reflect(Platform::Reflector& r);
};

/// A hook on an animation state that does nothing of its own; controllers name it on their offset states.
class RandomOffset : public Platform::StateHook
{
};

} // namespace Wistmoor
