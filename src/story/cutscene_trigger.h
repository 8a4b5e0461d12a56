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

/// Activates a cut-scene object when anything enters this trigger volume; nothing deactivates it again.
class StartCutscenesFromTrigger : public Platform::Component
{
public:
    /// Normally a timeline object that is inactive at start.
    Platform::Ref<Platform::GameObject> Target;

    void OnTriggerEnter(Platform::Collider& other) override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
