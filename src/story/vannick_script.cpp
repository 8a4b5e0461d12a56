/*
 * Moves the player object to a set transform when it enters this trigger, comparing against the
 * object that Start looked up by tag.
 */
#include "story/vannick_script.h"

#include "platform/physics/collider.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"

namespace Wistmoor
{

void VannickScript::Start()
{
    player = scene().FindWithTag("Player");
}

void VannickScript::OnTriggerEnter(Platform::Collider& other)
{
    Platform::GameObject* target = player.get();
    if (target == nullptr || &other.gameObject() != target || !resetPos)
    {
        return;
    }
    // Only the position is set; the player keeps its rotation.
    target->transform().SetPosition(resetPos->position());
}

void VannickScript::Reflect(Platform::Reflector& r)
{
    r.Field("resetPos", &VannickScript::resetPos);
}

WISTMOOR_REGISTER_COMPONENT(VannickScript);

} // namespace Wistmoor
