/*
 * Moves the timeline in `peeD` to `skipTo` on request, and on each update deactivates its own
 * object once the time reaches `hideFrom`; since 28 is past 26, a skip also hides the button.
 */
#include "ui/skip_cutscene.h"

#include "platform/reflection/type_registry.h"
#include "platform/timeline/timeline.h"

namespace Wistmoor
{

void SkipCutscene::SkipButton()
{
    if (Platform::TimelinePlayer* timeline = peeD.get())
    {
        timeline->SetTime(skipTo);
    }
}

void SkipCutscene::Update()
{
    if (Platform::TimelinePlayer* timeline = peeD.get(); timeline != nullptr && timeline->time() >= hideFrom)
    {
        gameObject().SetActive(false);
    }
}

void SkipCutscene::Reflect(Platform::Reflector& r)
{
    r.Field("peeD", &SkipCutscene::peeD);
    r.Method("SkipButton", &SkipCutscene::SkipButton);
}

WISTMOOR_REGISTER_COMPONENT(SkipCutscene);

} // namespace Wistmoor
