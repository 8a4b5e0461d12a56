#include "story/panner.h"

#include "platform/reflection/type_registry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/timing/time.h"

namespace Wistmoor
{

void Panner::Start()
{
    rend = Platform::Ref<Platform::MeshRenderer>(GetComponent<Platform::MeshRenderer>());
}

void Panner::Update()
{
    if (Platform::MeshRenderer* r = rend.get())
    {
        // Absolute in the time since the start, so panners of equal speeds stay in step.
        const float t = time().time();
        r->material().SetTextureOffset("_EmissionMap", {t * scrollSpeedX, t * scrollSpeedY});
    }
}

void Panner::Reflect(Platform::Reflector& r)
{
    r.Field("scrollSpeedX", &Panner::scrollSpeedX);
    r.Field("scrollSpeedY", &Panner::scrollSpeedY);
}

WISTMOOR_REGISTER_COMPONENT(Panner);

} // namespace Wistmoor
