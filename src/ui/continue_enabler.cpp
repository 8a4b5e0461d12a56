/*
 * Reads the stored previousGame value once, on the first frame, and sets the button on the same
 * object accordingly; later changes of the preference are not followed.
 */
#include "ui/continue_enabler.h"

#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/services/preferences.h"
#include "platform/ui/selectable.h"

namespace Wistmoor
{

void ContinueEnabler::Start()
{
    continueBtn = Platform::Ref<Platform::Button>(GetComponent<Platform::Button>());
    if (Platform::Button* button = continueBtn.get())
    {
        button->interactable = engine().preferences().GetInt("previousGame") == 1;
    }
}

WISTMOOR_REGISTER_COMPONENT(ContinueEnabler);

} // namespace Wistmoor
