#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{

class Reflector;

enum class LightType
{
    Spot = 0,
    Directional = 1,
    Point = 2,
};

enum class LightShadows
{
    None = 0,
    Hard = 1,
    Soft = 2,
};

/// A light the renderer shades with: a spot cone along the object's +z, a point, or a directional light.
class Light : public Component
{
public:
    /// In files "lightType" ("type" names the component).
    LightType type = LightType::Point;
    Color color = Color::white();
    /// Brightness multiplier; 0 is dark. Usually 1.
    float intensity = 1;
    /// Reach of spot and point lights in units.
    float range = 10;
    /// Full angle of a spot light's cone in degrees, 1..179.
    float spotAngle = 30;
    LightShadows shadows = LightShadows::None;

    float GetIntensity() const { return intensity; }

    /// Sets the intensity; negative values read as 0.
    void SetIntensity(float value) { intensity = value > 0 ? value : 0.0f; }

    float GetRange() const { return range; }

    void SetRange(float value) { range = value > 0 ? value : 0.0f; }

    float GetSpotAngle() const { return spotAngle; }

    /// Sets the cone's full angle, kept within 1..179 degrees.
    void SetSpotAngle(float degrees);

    void SetColor(Color c) { color = c; }

    static void Reflect(Reflector& r);
};

} // namespace Wistmoor::Platform
