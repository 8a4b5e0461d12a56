#include "ui/ui_menu.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/preferences.h"
#include "platform/ui/canvas_group.h"

namespace Wistmoor
{

namespace
{
const char* const fadeSequence = "HandleFade";
}

void UIMenu::StartGame()
{
    startGameEvent.Invoke();
    menuButtonPressEvent.Invoke();
}

void UIMenu::ContinueGame()
{
    if (_fading)
    {
        _continueQueued = true;
        return;
    }
    continueGameEvent.Invoke();
}

void UIMenu::ReturnToMainMenu()
{
    if (_fading)
    {
        _mainMenuQueued = true;
        return;
    }
    engine().sceneManager().LoadScene(0);
    time().SetTimeScale(1);
}

void UIMenu::PauseGame(bool pause)
{
    time().SetTimeScale(pause ? 0.0f : 1.0f);
    gamePauseState.Invoke(pause);
    menuButtonPressEvent.Invoke();
}

void UIMenu::CheatMode()
{
    cheatModeEvent.Invoke();
    menuButtonPressEvent.Invoke();
}

void UIMenu::ChangeMenu(int i)
{
    menuChangeEvent.Invoke(i);
    menuButtonPressEvent.Invoke();
}

void UIMenu::ChangeLanguage(int languageIndex)
{
    // Every listener has applied the language before it is stored.
    languageChangeEvent.Invoke(languageIndex);
    menuButtonPressEvent.Invoke();
    engine().preferences().SetInt("Language", languageIndex);
}

void UIMenu::ChangeMusicSlider(float value)
{
    musicSliderEvent.Invoke(value);
}

void UIMenu::ChangeSFXSlider(float value)
{
    sfxSliderEvent.Invoke(value);
}

void UIMenu::MenuButtonPress()
{
    menuButtonPressEvent.Invoke();
}

void UIMenu::ExitGame()
{
    engine().application().Quit();
}

void UIMenu::FadeIn(Platform::CanvasGroup* group)
{
    BeginFade(group, true);
}

void UIMenu::FadeOut(Platform::CanvasGroup* group)
{
    BeginFade(group, false);
}

void UIMenu::BeginFade(Platform::CanvasGroup* group, bool fadeIn)
{
    if (_fading)
    {
        // Only the group waits, not the direction: it gets the opposite of the running fade.
        _groupToFade = Platform::Ref<Platform::CanvasGroup>(group);
        return;
    }
    if (group == nullptr)
    {
        return;
    }
    _fading = true;
    StartSequence(fadeSequence, HandleFade(Platform::Ref<Platform::CanvasGroup>(group), fadeIn));
    // Refused on an inactive menu (the engine says so): no fade runs, so none may be waited for.
    if (!IsSequenceRunning(fadeSequence))
    {
        _fading = false;
    }
}

Platform::Sequence UIMenu::HandleFade(Platform::Ref<Platform::CanvasGroup> group, bool fadeIn)
{
    Platform::CanvasGroup* g = group.get();
    if (g == nullptr)
    {
        FinishFade(nullptr, fadeIn);
        co_return;
    }
    if (!g->gameObject().activeSelf())
    {
        g->gameObject().SetActive(true);
    }
    g->SetAlpha(fadeIn ? 0.0f : 1.0f);
    while (true)
    {
        g->SetAlpha(g->alpha() + (fadeIn ? _fadeAmount : -_fadeAmount));
        co_await fixedDelayTime;
        g = group.get();
        // A group destroyed mid-fade ends the fade where it is.
        if (g == nullptr || g->alpha() == 1.0f || g->alpha() == 0.0f)
        {
            break;
        }
    }
    FinishFade(g, fadeIn);
}

void UIMenu::FinishFade(Platform::CanvasGroup* group, bool fadeIn)
{
    if (!fadeIn && group != nullptr)
    {
        group->gameObject().SetActive(false);
    }
    _fading = false;

    Platform::CanvasGroup* next = _groupToFade.get();
    _groupToFade.reset();
    if (next != nullptr)
    {
        // A panel switch is a fade out of the old panel followed by a fade in of the new one.
        if (fadeIn)
        {
            FadeOut(next);
        }
        else
        {
            FadeIn(next);
        }
    }
    if (_continueQueued && !_fading)
    {
        _continueQueued = false;
        continueGameEvent.Invoke();
    }
    if (_mainMenuQueued)
    {
        _mainMenuQueued = false;
        ReturnToMainMenu();
    }
}

void UIMenu::OnDisable()
{
    // Deactivating the object ends its sequences before this call; a merely disabled component keeps fading.
    if (!IsSequenceRunning(fadeSequence))
    {
        _fading = false;
    }
}

void UIMenu::Reflect(Platform::Reflector& r)
{
    r.Field("_fadeAmount", &UIMenu::_fadeAmount);
    r.Method("StartGame", &UIMenu::StartGame);
    r.Method("ContinueGame", &UIMenu::ContinueGame);
    r.Method("ReturnToMainMenu", &UIMenu::ReturnToMainMenu);
    r.Method("PauseGame", &UIMenu::PauseGame);
    r.Method("CheatMode", &UIMenu::CheatMode);
    r.Method("ChangeMenu", &UIMenu::ChangeMenu);
    r.Method("ChangeLanguage", &UIMenu::ChangeLanguage);
    r.Method("ChangeMusicSlider", &UIMenu::ChangeMusicSlider);
    r.Method("ChangeSFXSlider", &UIMenu::ChangeSFXSlider);
    r.Method("MenuButtonPress", &UIMenu::MenuButtonPress);
    r.Method("ExitGame", &UIMenu::ExitGame);
    r.Method("FadeIn", &UIMenu::FadeIn);
    r.Method("FadeOut", &UIMenu::FadeOut);
}

WISTMOOR_REGISTER_COMPONENT(UIMenu);

} // namespace Wistmoor
