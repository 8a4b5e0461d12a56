/*
 * Two trigger components that react only to colliders tagged "Player": one activates its linked
 * object on entry and deactivates it on exit, the other only deactivates its own on entry. Both go
 * through one helper.
 */
#include "ui/ui_tutorial.h"

#include "platform/physics/collider.h"
#include "platform/reflection/type_registry.h"

namespace Wistmoor
{

namespace
{

// An unset reference is skipped, so a trigger with no linked object does nothing.
void SetActiveIfSet(const Platform::Ref<Platform::GameObject>& object, bool active)
{
    if (Platform::GameObject* g = object.get())
    {
        g->SetActive(active);
    }
}

} // namespace

void UITutorialActivator::OnTriggerEnter(Platform::Collider& other)
{
    if (other.CompareTag("Player"))
    {
        SetActiveIfSet(uiTutorialElement, true);
    }
}

void UITutorialActivator::OnTriggerExit(Platform::Collider& other)
{
    if (other.CompareTag("Player"))
    {
        SetActiveIfSet(uiTutorialElement, false);
    }
}

void UITutorialActivator::Reflect(Platform::Reflector& r)
{
    r.Field("uiTutorialElement", &UITutorialActivator::uiTutorialElement);
}

// Has no exit counterpart: leaving the volume does not bring the object back.
void UIHideTutorial::OnTriggerEnter(Platform::Collider& other)
{
    if (other.CompareTag("Player"))
    {
        SetActiveIfSet(uiTriggerObject, false);
    }
}

void UIHideTutorial::Reflect(Platform::Reflector& r)
{
    r.Field("uiTriggerObject", &UIHideTutorial::uiTriggerObject);
}

WISTMOOR_REGISTER_COMPONENT(UITutorialActivator);
WISTMOOR_REGISTER_COMPONENT(UIHideTutorial);

} // namespace Wistmoor
