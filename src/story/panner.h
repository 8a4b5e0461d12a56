#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class MeshRenderer;
class Reflector;
} // namespace Platform

/// Scrolls the emission texture of its object's material with game time.
class Panner : public Platform::Component
{
public:
    /// Texture offset per second of game time, in texture widths.
    float scrollSpeedX = 0.5f;
    float scrollSpeedY = 0.5f;
    /// The renderer on this object; linked on the first frame.
    Platform::Ref<Platform::MeshRenderer> rend;

    void Start() override;

    /// Sets the "_EmissionMap" offset to game time times the speeds.
    void Update() override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
