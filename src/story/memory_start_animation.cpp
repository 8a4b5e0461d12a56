/*
 * Sets one animator bool at start and never clears it; with no animator assigned, the component
 * does nothing.
 */
#include "story/memory_start_animation.h"

#include "platform/animation/animator.h"
#include "platform/reflection/type_registry.h"

namespace Wistmoor
{

void StartMemoryAnimation::Start()
{
    if (Platform::Animator* target = animator.get())
    {
        target->SetBool("InMemory", true);
    }
}

void StartMemoryAnimation::Reflect(Platform::Reflector& r)
{
    r.Field("animator", &StartMemoryAnimation::animator);
}

WISTMOOR_REGISTER_COMPONENT(StartMemoryAnimation);

} // namespace Wistmoor
