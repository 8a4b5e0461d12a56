#pragma once

#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class Reflector;
}

/// Hides its object while the game is paused by any menu controller.
class DisableOnPause : public Platform::Component
{
public:
    /// Subscribes to the pause announcements of every menu controller of the scene, inactive ones included.
    void Start() override;

    /// Deactivates this object when `activity` is true (paused) and activates it when false.
    void SetActive(bool activity);

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
