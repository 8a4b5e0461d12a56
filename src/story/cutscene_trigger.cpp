/*
 * Each entry into the volume, whichever collider makes it, calls `SetActive(true)` on the target
 * again; with no target set, entering does nothing.
 */
#include "story/cutscene_trigger.h"

#include "platform/reflection/type_registry.h"
#include "platform/scene/game_object.h"

namespace Wistmoor
{

void StartCutscenesFromTrigger::OnTriggerEnter(Platform::Collider&)
{
    if (Platform::GameObject* target = Target.get())
    {
        target->SetActive(true);
    }
}

void StartCutscenesFromTrigger::Reflect(Platform::Reflector& r)
{
    r.Field("Target", &StartCutscenesFromTrigger::Target);
}

WISTMOOR_REGISTER_COMPONENT(StartCutscenesFromTrigger);

} // namespace Wistmoor
