#include "ui/white_fade_controller.h"

#include "platform/reflection/type_registry.h"

namespace Wistmoor::UI
{

void WhiteFadeController::Awake()
{
    _delayedFadeTime = Platform::Wait{splashDuration};
}

void WhiteFadeController::RaiseFadeEvent()
{
    if (delayFade)
    {
        StartSequence("DelayedFade", DelayedFade());
        return;
    }
    StopAllSequences();
    if (!fadeEvent.empty())
    {
        fadeEvent.Invoke();
    }
}

Platform::Sequence WhiteFadeController::DelayedFade()
{
    co_await _delayedFadeTime;
    delayFade = false;
    if (!fadeEvent.empty())
    {
        fadeEvent.Invoke();
    }
    // The first delayed fade to end is the only one: the others still waiting are dropped, this one included.
    StopAllSequences();
}

void WhiteFadeController::Reflect(Platform::Reflector& r)
{
    r.Field("fadeEvent", &WhiteFadeController::fadeEvent);
    r.Field("delayFade", &WhiteFadeController::delayFade);
    r.Field("splashDuration", &WhiteFadeController::splashDuration);
    r.Method("RaiseFadeEvent", &WhiteFadeController::RaiseFadeEvent);
}

WISTMOOR_REGISTER_COMPONENT(WhiteFadeController);

} // namespace Wistmoor::UI
