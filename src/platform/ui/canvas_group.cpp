/*
 * Combines the settings of nested groups into one answer for an interface object. Each query walks
 * from the object up through its parents and folds in every enabled group: alphas multiply, while
 * the two flags must all be true. Results are worked out afresh on each call.
 */
#include "platform/ui/canvas_group.h"

#include "platform/reflection/type_registry.h"
#include "platform/scene/transform.h"

#include <cmath>

namespace Wistmoor::Platform
{

void CanvasGroup::Reflect(Reflector& r)
{
    // Bound to the raw member, unlike the property below, which goes through SetAlpha; Awake
    // clamps the value it finds.
    r.Field("alpha", &CanvasGroup::_alpha);
    r.Field("interactable", &CanvasGroup::interactable);
    r.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    r.FloatProperty("alpha", &CanvasGroup::GetAlpha, &CanvasGroup::SetAlpha);
    r.Method("SetAlpha", &CanvasGroup::SetAlpha);
}

WISTMOOR_REGISTER_COMPONENT(CanvasGroup);

void CanvasGroup::SetAlpha(float value)
{
    // Fades step by a fixed amount and stop at exactly 0 or 1, so the clamp is what ends them.
    _alpha = std::isnan(value) ? 0.0f : (value < 0 ? 0.0f : (value > 1 ? 1.0f : value));
}

namespace
{

// Starts at the object itself and skips disabled groups, so disabling one removes its influence on
// everything below.
template <class Fn>
void ForEachGroup(const GameObject& object, Fn fn)
{
    for (const Transform* t = &object.transform(); t != nullptr; t = t->parent())
    {
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
        {
            if (g->enabled())
            {
                fn(*g);
            }
        }
    }
}

} // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& object)
{
    float a = 1;
    // Groups of 0.5 and 0.4 on the way up give 0.2.
    ForEachGroup(object, [&](const CanvasGroup& g) { a *= g.alpha(); });
    return a;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject& object)
{
    bool allowed = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.interactable; });
    return allowed;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject& object)
{
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts; });
    return blocks;
}

} // namespace Wistmoor::Platform
