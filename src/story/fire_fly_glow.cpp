#include "story/fire_fly_glow.h"

#include "platform/reflection/type_registry.h"
#include "platform/render/light.h"
#include "platform/timing/time.h"

namespace Wistmoor
{

void FireFlyGlow::Start()
{
    light = Platform::Ref<Platform::Light>(GetComponentInChildren<Platform::Light>());
}

void FireFlyGlow::Update()
{
    if (!decrease)
    {
        return;
    }
    Platform::Light* l = light.get();
    if (l != nullptr && l->intensity > 0)
    {
        // Game time: a paused game holds the fade.
        l->SetIntensity(l->intensity - time().deltaTime());
        return;
    }
    // A firefly without a light has nothing to fade and goes out at once.
    gameObject().SetActive(false);
}

void FireFlyGlow::Reflect(Platform::Reflector& r)
{
    r.Field("decrease", &FireFlyGlow::decrease);
    r.Method("DecreaseLigtAndDisable", &FireFlyGlow::DecreaseLigtAndDisable);
}

WISTMOOR_REGISTER_COMPONENT(FireFlyGlow);

} // namespace Wistmoor
