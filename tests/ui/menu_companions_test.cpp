#include "platform/ui/selectable.h"
#include "support/test_world.h"
#include "ui/continue_enabler.h"
#include "ui/disable_on_pause.h"
#include "ui/ui_menu.h"
#include "ui/white_fade_controller.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// Counts the fade calls a white fade runs.
class FadeProbe : public Component
{
public:
    int fades = 0;
    std::vector<float> times;

    void Fade()
    {
        ++fades;
        times.push_back(time().time());
    }

    static void Reflect(Reflector& r) { r.Method("Fade", &FadeProbe::Fade); }
};

WISTMOOR_REGISTER_COMPONENT(FadeProbe);

struct FadeFixture
{
    TestWorld w;
    UI::WhiteFadeController* fade = nullptr;
    FadeProbe* probe = nullptr;

    explicit FadeFixture(bool delayFade)
    {
        const auto r = w.LoadScene(std::string(R"({ "name": "Splash", "objects": [
            { "id": "probe", "name": "Probe", "components": [ { "type": "FadeProbe" } ] },
            { "id": "ui", "name": "InGameUI", "components": [ { "type": "WhiteFadeController", "splashDuration": 1.5,
              "delayFade": )") + (delayFade ? "true" : "false") +
                                   R"(,
              "fadeEvent": [ { "target": "obj:probe/FadeProbe", "call": "Fade" } ] } ] } ] })");
        EXPECT_TRUE(r.ok) << r.error;
        fade = w.scene().FindObjectOfType<UI::WhiteFadeController>();
        probe = w.scene().FindObjectOfType<FadeProbe>();
        w.StepFrames(1);
    }
};

} // namespace

TEST(WhiteFade, TwoDelayedRaisesRunTheFadeOnceAfterTheSplashDurationAndLaterRaisesActAtOnce)
{
    FadeFixture f(true);
    const float t0 = f.w.time().time();
    f.fade->RaiseFadeEvent();
    f.w.StepFrames(10);
    f.fade->RaiseFadeEvent();
    f.w.StepFrames(150);
    ASSERT_EQ(f.probe->fades, 1);
    EXPECT_NEAR(f.probe->times[0] - t0, 1.5f, 1e-3f);
    EXPECT_FALSE(f.fade->delayFade);

    f.fade->RaiseFadeEvent();
    EXPECT_EQ(f.probe->fades, 2);
}

TEST(WhiteFade, AnImmediateRaiseRunsTheCallsEachTimeAndDropsAPendingDelayedFade)
{
    FadeFixture f(false);
    f.fade->RaiseFadeEvent();
    f.fade->RaiseFadeEvent();
    EXPECT_EQ(f.probe->fades, 2);

    f.fade->delayFade = true;
    f.fade->RaiseFadeEvent();
    f.fade->delayFade = false;
    f.fade->RaiseFadeEvent();
    EXPECT_EQ(f.probe->fades, 3);
    f.w.StepFrames(100);
    EXPECT_EQ(f.probe->fades, 3);
}

TEST(WhiteFade, ADelayedFadeWaitsInGameTime)
{
    FadeFixture f(true);
    f.fade->RaiseFadeEvent();
    f.w.time().SetTimeScale(0);
    f.w.StepFrames(200);
    EXPECT_EQ(f.probe->fades, 0);
    f.w.time().SetTimeScale(1);
    f.w.StepFrames(75);
    EXPECT_EQ(f.probe->fades, 1);
}

TEST(DisableOnPause, PausingAnyMenuHidesTheObjectsAndResumingShowsThemWithTheButtonSound)
{
    TestWorld w;
    UIMenu& menu = w.CreateWith<UIMenu>("Menu");
    UIMenu& pauseMenu = w.CreateWith<UIMenu>("PauseMenu");
    pauseMenu.gameObject().SetActive(false);
    GameObject& joystick = w.Create("Joystick");
    joystick.AddComponent<DisableOnPause>();
    GameObject& hint = w.Create("Hint");
    hint.AddComponent<DisableOnPause>();
    int buttons = 0;
    pauseMenu.menuButtonPressEvent.Add([&] { ++buttons; });
    w.StepFrames(1);

    pauseMenu.PauseGame(true);
    EXPECT_FALSE(joystick.activeSelf());
    EXPECT_FALSE(hint.activeSelf());
    pauseMenu.PauseGame(false);
    EXPECT_TRUE(joystick.activeSelf());
    EXPECT_TRUE(hint.activeSelf());
    EXPECT_EQ(buttons, 2);
    menu.PauseGame(true);
    EXPECT_FALSE(joystick.activeSelf());
}

TEST(ContinueEnabler, TheContinueButtonIsUsableOnlyWhenAPreviousGameExists)
{
    struct Case
    {
        int previousGame;
        bool set;
        bool interactable;
        const char* name;
    };

    for (const Case c : {Case{0, false, false, "absent"}, Case{0, true, false, "0"}, Case{1, true, true, "1"},
                         Case{2, true, false, "2"}})
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        if (c.set)
        {
            w.preferences().SetInt("previousGame", c.previousGame);
        }
        GameObject& button = w.Create("ContinueBtn");
        Button& b = button.AddComponent<Button>();
        b.interactable = !c.interactable;
        ContinueEnabler& enabler = button.AddComponent<ContinueEnabler>();
        w.StepFrames(1);
        EXPECT_EQ(b.interactable, c.interactable);
        EXPECT_EQ(enabler.continueBtn.get(), &b);
    }
}

} // namespace Wistmoor::Testing
