/*
 * Implements the camera's clamped field of view, its aspect ratio and the search for the main
 * camera, and registers the type so that files, animation clips and by-name calls can reach it.
 */
#include "platform/render/camera.h"

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

#include <cmath>

namespace Wistmoor::Platform
{

void Camera::SetFieldOfView(float degrees)
{
    // NaN fails both comparisons below and would be stored as it is, so it leaves the old value in
    // place. Otherwise 0.5 becomes 1 and 200 becomes 179.
    if (std::isnan(degrees))
    {
        return;
    }
    fieldOfView = degrees < 1 ? 1.0f : (degrees > 179 ? 179.0f : degrees);
}

float Camera::aspect() const
{
    if (auto* input = engine().GetSystem<Input>())
    {
        return static_cast<float>(input->screenWidth()) / static_cast<float>(input->screenHeight());
    }
    // Without an Input system there is no screen size to read, so a widescreen ratio stands in.
    return 16.0f / 9.0f;
}

Camera* Camera::main()
{
    Engine* engine = Engine::Current();
    Scene* scene = engine != nullptr ? engine->activeScene() : nullptr;
    if (scene == nullptr)
    {
        return nullptr;
    }
    Camera* first = nullptr;
    for (Camera* c : scene->FindObjectsOfType<Camera>())
    {
        if (c->CompareTag("MainCamera"))
        {
            return c;
        }
        // Keeps the earliest camera found as the fallback while the search for a tagged one goes
        // on.
        first = first != nullptr ? first : c;
    }
    return first;
}

void Camera::Reflect(Reflector& r)
{
    r.Field("fieldOfView", &Camera::fieldOfView);
    r.Field("nearClipPlane", &Camera::nearClipPlane);
    r.Field("farClipPlane", &Camera::farClipPlane);
    r.Field("depth", &Camera::depth);
    r.Field("backgroundColor", &Camera::backgroundColor);
    r.FloatProperty("fieldOfView", &Camera::GetFieldOfView, &Camera::SetFieldOfView);
    r.Method("SetFieldOfView", &Camera::SetFieldOfView);
}

WISTMOOR_REGISTER_COMPONENT(Camera);

} // namespace Wistmoor::Platform
