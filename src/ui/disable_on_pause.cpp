#include "ui/disable_on_pause.h"

#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "ui/ui_menu.h"

namespace Wistmoor
{

void DisableOnPause::Start()
{
    for (UIMenu* menu : scene().FindObjectsOfType<UIMenu>(true))
    {
        // A menu kept across loads may outlive this object; its handler then does nothing.
        menu->gamePauseState.Add(
            [self = Platform::Ref<DisableOnPause>(this)](bool paused)
            {
                if (DisableOnPause* d = self.get())
                {
                    d->SetActive(paused);
                }
            });
    }
}

void DisableOnPause::SetActive(bool activity)
{
    gameObject().SetActive(!activity);
}

void DisableOnPause::Reflect(Platform::Reflector& r)
{
    r.Method("SetActive", &DisableOnPause::SetActive);
}

WISTMOOR_REGISTER_COMPONENT(DisableOnPause);

} // namespace Wistmoor
