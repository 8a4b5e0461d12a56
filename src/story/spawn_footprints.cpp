/*
 * Places a footprint object at a foot and turns it to the heading of a root transform. The left
 * and right entry points differ only in the template and foot they hand to one shared routine. A
 * second component destroys the object it sits on when its method is called.
 */
#include "story/spawn_footprints.h"

#include "platform/reflection/type_registry.h"
#include "platform/scene/transform.h"

namespace Wistmoor
{

void SpawnFootprints::FootprintSpawnL()
{
    Spawn(Lclone, LfootPos);
}

void SpawnFootprints::FootprintSpawnR()
{
    Spawn(Rclone, RfootPos);
}

void SpawnFootprints::Spawn(const Platform::Prefab& clone, const Platform::Ref<Platform::Transform>& foot)
{
    Platform::Transform* at = foot.get();
    // Without a foot transform there is no place for a print, so the step is skipped.
    if (at == nullptr)
    {
        return;
    }
    // A free object at the foot, unrotated: the foot bone's own rotation would tilt the print.
    Platform::GameObject* print = scene().Instantiate(clone, at->position(), Platform::Quaternion::identity());
    if (print == nullptr)
    {
        return;
    }
    if (Platform::Transform* root = Mother.get())
    {
        // Only the yaw is copied, so a pitched or rolled root does not pass its tilt on. The print
        // starts at identity: a root yaw of 90 turns it by 90 degrees.
        print->transform().Rotate({0, root->localEulerAngles().y, 0});
    }
    // Activation comes last, when the print is already placed and turned.
    print->SetActive(true);
}

void SpawnFootprints::Reflect(Platform::Reflector& r)
{
    r.Field("Rclone", &SpawnFootprints::Rclone);
    r.Field("Lclone", &SpawnFootprints::Lclone);
    r.Field("LfootPos", &SpawnFootprints::LfootPos);
    r.Field("RfootPos", &SpawnFootprints::RfootPos);
    r.Field("Mother", &SpawnFootprints::Mother);
    r.Method("FootprintSpawnL", &SpawnFootprints::FootprintSpawnL);
    r.Method("FootprintSpawnR", &SpawnFootprints::FootprintSpawnR);
}

void DestroyFootprint::DestroyMe()
{
    scene().Destroy(gameObject());
}

void DestroyFootprint::Reflect(Platform::Reflector& r)
{
    r.Method("DestroyMe", &DestroyFootprint::DestroyMe);
}

WISTMOOR_REGISTER_COMPONENT(SpawnFootprints);
WISTMOOR_REGISTER_COMPONENT(DestroyFootprint);

} // namespace Wistmoor
