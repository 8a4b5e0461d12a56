#pragma once

#include "platform/math/vector3.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{
class Reflector;
}

namespace Wistmoor::MotionMatching
{

/// A simple follow camera: keeps the offset to the player it had on its first frame, closing a fixed fraction of
/// the gap each frame.
class MMCam : public Platform::Component
{
public:
    /// Camera position minus player position, taken on the first frame.
    Platform::Vector3 offset;
    /// The object tagged "Player", found on the first frame.
    Platform::Ref<Platform::GameObject> player;
    /// Fraction of the remaining distance covered each frame, 0..1 (1 sticks to the player).
    float lerpTime = 0;

    void Start() override;

    void Update() override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor::MotionMatching
