#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class Reflector;
}

/// Shows a tutorial element while the player stands in this object's trigger volume.
class UITutorialActivator : public Platform::Component
{
public:
    /// The hint to show and hide.
    Platform::Ref<Platform::GameObject> uiTutorialElement;

    void OnTriggerEnter(Platform::Collider& other) override;

    void OnTriggerExit(Platform::Collider& other) override;

    static void Reflect(Platform::Reflector& r);
};

/// Switches a tutorial trigger off for good once the player walks into this object's trigger volume.
class UIHideTutorial : public Platform::Component
{
public:
    /// The tutorial trigger object to deactivate.
    Platform::Ref<Platform::GameObject> uiTriggerObject;

    void OnTriggerEnter(Platform::Collider& other) override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
