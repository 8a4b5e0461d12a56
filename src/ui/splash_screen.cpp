#include "ui/splash_screen.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/reflection/type_registry.h"
#include "platform/services/preferences.h"
#include "ui/white_fade_controller.h"

namespace Wistmoor
{

void SplashScreen::Start()
{
    engine().quality().SetQualityLevel(engine().preferences().GetInt("Quality"));
    fadeControllers.clear();
    fadeControllers.emplace_back(GetComponent<UI::WhiteFadeController>());
    for (UI::WhiteFadeController* c : gameObject().GetComponentsInChildren<UI::WhiteFadeController>(false))
    {
        fadeControllers.emplace_back(c);
    }
    // The own controller is raised twice: with a delayed fade the first to end drops the other, so it fades once.
    for (const Platform::Ref<UI::WhiteFadeController>& c : fadeControllers)
    {
        if (UI::WhiteFadeController* controller = c.get())
        {
            controller->RaiseFadeEvent();
        }
    }
}

void SplashScreen::Update()
{
    if (_doOnce || fadeControllers.empty())
    {
        return;
    }
    const Platform::Input* input = engine().GetSystem<Platform::Input>();
    UI::WhiteFadeController* first = fadeControllers.front().get();
    if (input == nullptr || !input->primaryPressedThisFrame() || first == nullptr ||
        !engine().application().IsStartupLogoFinished())
    {
        return;
    }
    // Drops the pending delayed fade and runs the fade now; `delayFade` keeps its value.
    first->StopAllSequences();
    if (!first->fadeEvent.empty())
    {
        first->fadeEvent.Invoke();
    }
    _doOnce = true;
}

WISTMOOR_REGISTER_COMPONENT(SplashScreen);

} // namespace Wistmoor
