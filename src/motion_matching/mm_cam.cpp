/*
 * Trails the tagged player at the offset measured in Start, which replaces any offset set before.
 * Without a player Update does nothing.
 */
#include "motion_matching/mm_cam.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"

namespace Wistmoor::MotionMatching
{

using Platform::Vector3;

void MMCam::Start()
{
    player = scene().FindWithTag("Player");
    if (!player)
    {
        Platform::Log::Warning("MMCam on '" + name() +
                               "' found no object tagged \"Player\" and stays where it is; tag the player \"Player\"");
        return;
    }
    offset = transform().position() - player->transform().position();
}

void MMCam::Update()
{
    if (Platform::GameObject* target = player.get())
    {
        // The step is a share of the gap that is left: with lerpTime 0.1, a gap of 10 to a player
        // at rest becomes 9, then 8.1.
        transform().SetPosition(
            Vector3::Lerp(transform().position(), target->transform().position() + offset, lerpTime));
    }
}

void MMCam::Reflect(Platform::Reflector& r)
{
    r.Field("offset", &MMCam::offset);
    r.Field("player", &MMCam::player);
    r.Field("lerpTime", &MMCam::lerpTime);
}

WISTMOOR_REGISTER_COMPONENT(MMCam);

} // namespace Wistmoor::MotionMatching
