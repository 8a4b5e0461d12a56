#pragma once

#include "core/callback_list.h"
#include "platform/scene/component.h"
#include "platform/timing/sequence.h"

namespace Wistmoor
{

namespace Platform
{
class CanvasGroup;
class Reflector;
} // namespace Platform

/// The menu controller of the main menu and the pause menu: buttons and sliders call its operations, and it announces
/// them through callback lists that other components find it by and subscribe to. It also fades interface groups.
class UIMenu : public Platform::Component
{
public:
    /// Alpha change per fade step.
    float _fadeAmount = 0.05f;
    CallbackList<> startGameEvent;
    CallbackList<> continueGameEvent;
    CallbackList<> menuButtonPressEvent;
    CallbackList<> cheatModeEvent;
    /// The menu page with this index was chosen.
    CallbackList<int> menuChangeEvent;
    /// 0 English, 1 Danish, 2 Hungarian.
    CallbackList<int> languageChangeEvent;
    CallbackList<float> musicSliderEvent;
    CallbackList<float> sfxSliderEvent;
    /// True when the game was paused, false when it was resumed.
    CallbackList<bool> gamePauseState;
    /// The wait between two fade steps, in real time so that fades run while the game is paused.
    Platform::WaitRealtime fixedDelayTime{0.02f};

    /// Announces a new game, then the button press; not held back by a running fade.
    void StartGame();

    /// Announces a continue, at once or, while a fade runs, when the fades end.
    void ContinueGame();

    /// Loads the first scene of the build list and sets the time scale back to 1; waits for a running fade.
    void ReturnToMainMenu();

    /// Sets the time scale to 0 (paused) or 1, announces it, then the button press.
    void PauseGame(bool pause);

    void CheatMode();

    void ChangeMenu(int i);

    /// Announces the language, then the button press, then stores it as "Language".
    void ChangeLanguage(int languageIndex);

    void ChangeMusicSlider(float value);

    void ChangeSFXSlider(float value);

    void MenuButtonPress();

    /// Quits the application.
    void ExitGame();

    /// Fades a group from 0 to 1 (activating its object first); while a fade runs the group waits for its end and
    /// then fades the opposite way of the running fade.
    void FadeIn(Platform::CanvasGroup* group);

    /// Fades a group from 1 to 0 and deactivates its object; waits like `FadeIn` while a fade runs.
    void FadeOut(Platform::CanvasGroup* group);

    /// A fade's sequences end with this object; the controller must not stay waiting for them.
    void OnDisable() override;

    bool fading() const { return _fading; }

    bool continueQueued() const { return _continueQueued; }

    bool mainMenuQueued() const { return _mainMenuQueued; }

    Platform::CanvasGroup* groupToFade() const { return _groupToFade.get(); }

    static void Reflect(Platform::Reflector& r);

private:
    void BeginFade(Platform::CanvasGroup* group, bool fadeIn);
    Platform::Sequence HandleFade(Platform::Ref<Platform::CanvasGroup> group, bool fadeIn);
    void FinishFade(Platform::CanvasGroup* group, bool fadeIn);

    Platform::Ref<Platform::CanvasGroup> _groupToFade;
    bool _fading = false;
    bool _continueQueued = false;
    bool _mainMenuQueued = false;
};

} // namespace Wistmoor
