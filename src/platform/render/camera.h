#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{

class Reflector;

/// A view into the scene; the renderer draws through the enabled camera with the highest depth.
class Camera : public Component
{
public:
    /// Vertical field of view in degrees. Usually 60.
    float fieldOfView = 60;
    /// Near and far clip distances in units.
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    /// Cameras with a higher depth draw later, over those with a lower one.
    float depth = 0;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

    float GetFieldOfView() const { return fieldOfView; }

    /// Sets the field of view, kept within 1..179 degrees.
    void SetFieldOfView(float degrees);

    /// Width over height of the screen the camera draws to.
    float aspect() const;

    /// The enabled camera on an active object tagged "MainCamera" in the active scene, else the first enabled one.
    static Camera* main();

    static void Reflect(Reflector& r);
};

} // namespace Wistmoor::Platform
