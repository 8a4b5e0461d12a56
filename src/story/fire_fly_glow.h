#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class Light;
class Reflector;
} // namespace Platform

/// A firefly's light that, once told, fades out at one intensity unit per second of game time and then switches
/// its object off.
class FireFlyGlow : public Platform::Component
{
public:
    /// The first light on this object or its children; linked on the first frame.
    Platform::Ref<Platform::Light> light;
    /// The fade-out is running.
    bool decrease = false;

    void Start() override;

    void Update() override;

    /// Starts the fade-out (the name is the one scenes bind).
    void DecreaseLigtAndDisable() { decrease = true; }

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
