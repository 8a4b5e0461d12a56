#pragma once

#include "platform/reflection/method_arg.h"

namespace Wistmoor::Platform
{
class Component;
class GameObject;
} // namespace Wistmoor::Platform

// The player controller talks to three kinds of component that live in other folders: the motion-matching runtime
// beside it, the interactables a push reaches and the player's sound manager. It never needs their definitions: it
// calls their operations by name and reads the runtime's two trajectory settings through `MotionMatchingLink`, so a
// build without them runs and does nothing where they would act.
namespace Wistmoor::MotionMatching
{
class MotionMatching;
}

namespace Wistmoor::Interaction
{
class Interactable;
}

namespace Wistmoor::Sound
{
class PlayerSoundManager;
}

namespace Wistmoor
{

/// What the player controller reads from the motion-matching component on its object. The runtime fills this in once
/// at start-up; while it is empty no object has one, and the controller keeps no trajectory buffer.
struct MotionMatchingLink
{
    /// The motion-matching component on an object, or null.
    Platform::Component* (*find)(const Platform::GameObject& object) = nullptr;
    /// Its `pointsPerTrajectory` [Limit: >= 0]; read when the controller is created.
    int (*pointsPerTrajectory)(const Platform::Component& motionMatching) = nullptr;
    /// Its `framesBetweenTrajectoryPoints` in physics steps [Limit: >= 1]; read on each prediction.
    int (*framesBetweenTrajectoryPoints)(const Platform::Component& motionMatching) = nullptr;

    static MotionMatchingLink& Instance();
};

/// Calls an operation by name on a component when it is there; false when it is missing or has no such operation.
bool CallIfPresent(Platform::Component* target, const char* operation, const Platform::MethodArg& arg = {});

/// The first component of the object whose type offers `Interact()` (its interactable), or null.
Platform::Component* FindInteractable(const Platform::GameObject& object);

} // namespace Wistmoor
