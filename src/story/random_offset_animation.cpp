/*
 * Fires one numbered animator trigger after a delay that `Start` picks from a stored preference.
 * The animator is looked up in `DelayedStart`, so `animator` is not yet linked while the delay
 * runs.
 */
#include "story/random_offset_animation.h"

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/services/preferences.h"

#include <string>

namespace Wistmoor
{

void RandomOffsetAnimation::Start()
{
    const bool restoring = engine().preferences().GetInt("loadGameOnAwake") == 1;
    After("DelayedStart", restoring ? 0.0f : startDelay, [this] { DelayedStart(); });
}

void RandomOffsetAnimation::DelayedStart()
{
    animator = Platform::Ref<Platform::Animator>(GetComponent<Platform::Animator>());
    if (Offset == 0)
    {
        return;
    }
    if (Platform::Animator* a = animator.get())
    {
        // An `Offset` of 3 fires "Offset3", so the controller needs a trigger of exactly that
        // name.
        a->SetTrigger("Offset" + std::to_string(Offset));
    }
}

void RandomOffsetAnimation::Reflect(Platform::Reflector& r)
{
    r.Field("Offset", &RandomOffsetAnimation::Offset);
    r.Method("DelayedStart", &RandomOffsetAnimation::DelayedStart);
}

WISTMOOR_REGISTER_COMPONENT(RandomOffsetAnimation);
WISTMOOR_REGISTER_STATE_HOOK(RandomOffset);

} // namespace Wistmoor
