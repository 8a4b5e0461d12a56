#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{
class Collider;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor
{

/// A reset volume of the memory scenes: the player walking in is put back at `resetPos`.
class VannickScript : public Platform::Component
{
public:
    /// The object tagged "Player", found on the first frame.
    Platform::Ref<Platform::GameObject> player;
    /// Where the player is put back to.
    Platform::Ref<Platform::Transform> resetPos;

    void Start() override;

    void OnTriggerEnter(Platform::Collider& other) override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
