#include "platform/engine/application.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/resources.h"
#include "platform/ui/canvas_group.h"
#include "support/test_world.h"
#include "ui/ui_menu.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// A menu controller whose every list notes its name (and argument) in `calls`, and three panels to fade.
struct MenuFixture
{
    TestWorld w;
    UIMenu& menu = w.CreateWith<UIMenu>("Menu");
    std::vector<std::string> calls;

    MenuFixture()
    {
        auto note = [this](const std::string& what) { return [this, what] { calls.push_back(what); }; };
        menu.startGameEvent.Add(note("start"));
        menu.continueGameEvent.Add(note("continue"));
        menu.menuButtonPressEvent.Add(note("button"));
        menu.cheatModeEvent.Add(note("cheat"));
        menu.menuChangeEvent.Add([this](int i) { calls.push_back("menu " + std::to_string(i)); });
        menu.languageChangeEvent.Add(
            [this](int i)
            {
                calls.push_back("language " + std::to_string(i) + " (stored " +
                                std::to_string(w.preferences().GetInt("Language")) + ")");
            });
        menu.musicSliderEvent.Add([this](float v) { calls.push_back("music " + std::to_string(v)); });
        menu.sfxSliderEvent.Add([this](float v) { calls.push_back("sfx " + std::to_string(v)); });
        menu.gamePauseState.Add([this](bool p) { calls.push_back(p ? "paused" : "resumed"); });
    }

    CanvasGroup& Panel(const std::string& name, bool active, float alpha)
    {
        GameObject& g = w.Create(name);
        CanvasGroup& group = g.AddComponent<CanvasGroup>();
        group.SetAlpha(alpha);
        g.SetActive(active);
        return group;
    }

    /// Frames of 0.02 s until `done` holds; how many it took (-1 if it never did).
    int FramesUntil(const std::function<bool()>& done, int limit = 200)
    {
        for (int i = 1; i <= limit; ++i)
        {
            w.StepFrames(1);
            if (done())
            {
                return i;
            }
        }
        return -1;
    }

    /// Frames until no fade runs any more (a queued fade starts in the frame the one before it ends).
    int FramesUntilIdle()
    {
        return FramesUntil([this] { return !menu.fading(); });
    }
};

using Calls = std::vector<std::string>;

} // namespace

TEST(UIMenuOperations, EachOperationInvokesItsListsInOrder)
{
    struct Case
    {
        std::function<void(UIMenu&)> operation;
        Calls expected;
        const char* name;
    };

    const Case cases[] = {
        {[](UIMenu& m) { m.StartGame(); }, {"start", "button"}, "start"},
        {[](UIMenu& m) { m.ContinueGame(); }, {"continue"}, "continue, without the button"},
        {[](UIMenu& m) { m.CheatMode(); }, {"cheat", "button"}, "cheat mode"},
        {[](UIMenu& m) { m.ChangeMenu(2); }, {"menu 2", "button"}, "change menu"},
        {[](UIMenu& m) { m.ChangeLanguage(2); }, {"language 2 (stored 0)", "button"}, "language, stored after"},
        {[](UIMenu& m) { m.ChangeMusicSlider(0.5f); }, {"music 0.500000"}, "music"},
        {[](UIMenu& m) { m.ChangeSFXSlider(7); }, {"sfx 7.000000"}, "effects"},
        {[](UIMenu& m) { m.MenuButtonPress(); }, {"button"}, "button"},
        {[](UIMenu& m) { m.PauseGame(true); }, {"paused", "button"}, "pause"},
        {[](UIMenu& m) { m.PauseGame(false); }, {"resumed", "button"}, "resume"},
        {[](UIMenu& m) { m.ExitGame(); }, {}, "exit"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MenuFixture f;
        c.operation(f.menu);
        EXPECT_EQ(f.calls, c.expected);
    }
}

TEST(UIMenuOperations, PauseSetsTheTimeScaleLanguageIsStoredAndExitQuits)
{
    MenuFixture f;
    f.menu.PauseGame(true);
    EXPECT_EQ(f.w.time().timeScale(), 0);
    f.menu.PauseGame(false);
    EXPECT_EQ(f.w.time().timeScale(), 1);
    f.menu.ChangeLanguage(2);
    EXPECT_EQ(f.w.preferences().GetInt("Language"), 2);
    EXPECT_FALSE(f.w.engine().application().quitRequested());
    f.menu.ExitGame();
    EXPECT_TRUE(f.w.engine().application().quitRequested());
}

TEST(UIMenuFades, AFadeOutThenAFadeInSwitchesPanelsOneAfterTheOther)
{
    MenuFixture f;
    CanvasGroup& a = f.Panel("A", true, 1);
    CanvasGroup& b = f.Panel("B", false, 1);
    f.menu.FadeOut(&a);
    f.menu.FadeIn(&b);
    EXPECT_FALSE(b.gameObject().activeSelf()) << "B waits for A";
    EXPECT_EQ(f.menu.groupToFade(), &b);

    const int first = f.FramesUntil([&] { return !a.gameObject().activeSelf(); });
    EXPECT_GE(first, 19);
    EXPECT_LE(first, 21);
    EXPECT_EQ(a.alpha(), 0);
    EXPECT_FALSE(a.gameObject().activeSelf());
    EXPECT_TRUE(b.gameObject().activeSelf());
    EXPECT_NEAR(b.alpha(), 0.05f, 1e-6f) << "B starts from 0";
    EXPECT_TRUE(f.menu.fading());

    EXPECT_GT(f.FramesUntilIdle(), 0);
    EXPECT_EQ(b.alpha(), 1);
    EXPECT_TRUE(b.gameObject().activeSelf());
}

TEST(UIMenuFades, TheQueuedGroupAlwaysFadesTheOppositeWayAndOnlyTheLastOneIsKept)
{
    MenuFixture f;
    CanvasGroup& a = f.Panel("A", false, 0);
    CanvasGroup& b = f.Panel("B", true, 1);
    CanvasGroup& c = f.Panel("C", true, 1);
    CanvasGroup& d = f.Panel("D", true, 1);
    f.menu.FadeIn(&a);
    f.menu.FadeIn(&b);
    f.menu.FadeOut(&c);
    f.menu.FadeIn(&d);
    EXPECT_GT(f.FramesUntil([&] { return a.alpha() == 1; }), 0);
    EXPECT_EQ(d.alpha(), 1) << "D waits for A";
    f.w.StepFrames(1);
    EXPECT_NEAR(d.alpha(), 0.95f, 1e-6f) << "D starts when A ends, from 1";
    EXPECT_GT(f.FramesUntilIdle(), 0);
    EXPECT_EQ(d.alpha(), 0) << "asked to fade in, faded out";
    EXPECT_FALSE(d.gameObject().activeSelf());
    EXPECT_EQ(b.alpha(), 1);
    EXPECT_EQ(c.alpha(), 1);
    f.w.StepFrames(30);
    EXPECT_FALSE(f.menu.fading());
}

TEST(UIMenuFades, FadesRunInRealTimeWhileTheGameIsPaused)
{
    MenuFixture f;
    CanvasGroup& a = f.Panel("A", true, 1);
    f.menu.PauseGame(true);
    f.menu.FadeOut(&a);
    EXPECT_GT(f.FramesUntilIdle(), 0);
    EXPECT_EQ(a.alpha(), 0);
    EXPECT_EQ(f.w.time().time(), 0.0f);
}

TEST(UIMenuFades, AContinueDuringFadesIsAnnouncedOnceWhenTheLastQueuedFadeEnds)
{
    MenuFixture f;
    CanvasGroup& a = f.Panel("A", true, 1);
    CanvasGroup& b = f.Panel("B", false, 0);
    f.menu.FadeOut(&a);
    f.menu.FadeIn(&b);
    f.menu.ContinueGame();
    f.menu.ContinueGame();
    EXPECT_TRUE(f.calls.empty());
    EXPECT_GT(f.FramesUntil([&] { return !a.gameObject().activeSelf(); }), 0);
    EXPECT_TRUE(f.calls.empty()) << "the panel switch still runs";
    EXPECT_TRUE(f.menu.continueQueued());
    EXPECT_GT(f.FramesUntilIdle(), 0);
    EXPECT_EQ(f.calls, (Calls{"continue"}));
    f.w.StepFrames(30);
    EXPECT_EQ(f.calls, (Calls{"continue"}));
}

TEST(UIMenuFades, AGroupDestroyedWhileQueuedOrFadingIsDroppedAndTheMenuRecovers)
{
    MenuFixture f;
    CanvasGroup& a = f.Panel("A", true, 1);
    CanvasGroup& b = f.Panel("B", false, 0);
    f.menu.FadeOut(&a);
    f.menu.FadeIn(&b);
    f.w.scene().Destroy(b.gameObject());
    f.w.StepFrames(3);
    f.w.scene().Destroy(a.gameObject());
    EXPECT_GT(f.FramesUntilIdle(), 0);
    EXPECT_EQ(f.menu.groupToFade(), nullptr);

    CanvasGroup& c = f.Panel("C", false, 0);
    f.menu.FadeIn(&c);
    EXPECT_TRUE(f.menu.fading());
    EXPECT_GT(f.FramesUntilIdle(), 0);
    EXPECT_EQ(c.alpha(), 1);
}

TEST(UIMenuFades, DeactivatingTheMenuMidFadeDoesNotLeaveItWaitingForever)
{
    MenuFixture f;
    CanvasGroup& a = f.Panel("A", true, 1);
    f.menu.FadeOut(&a);
    f.w.StepFrames(5);
    f.menu.gameObject().SetActive(false);
    f.menu.gameObject().SetActive(true);
    EXPECT_FALSE(f.menu.fading());
    f.menu.ContinueGame();
    EXPECT_EQ(f.calls, (Calls{"continue"}));
}

TEST(UIMenuMainMenu, ReturningToTheMainMenuLoadsTheFirstSceneAndUnpausesEvenAfterAFade)
{
    for (const bool duringFade : {false, true})
    {
        SCOPED_TRACE(duringFade ? "during a fade" : "at once");
        MenuFixture f;
        f.w.engine().sceneManager().SetBuildList({"playground_menu"});
        ASSERT_TRUE(f.w.assets().LoadFolder(Resources::Root() + "/assets/sound"));
        CanvasGroup& a = f.Panel("A", true, 1);
        f.menu.PauseGame(true);
        if (duringFade)
        {
            f.menu.FadeOut(&a);
        }
        f.menu.ReturnToMainMenu();
        EXPECT_EQ(f.w.time().timeScale(), duringFade ? 0 : 1);
        if (duringFade)
        {
            EXPECT_TRUE(f.menu.mainMenuQueued());
            f.w.StepFrames(19);
            EXPECT_EQ(f.w.scene().name(), "Test") << "not before the fade ends";
        }
        // The load replaces the scene, menu and all: nothing of the old scene is touched after it.
        f.w.StepFrames(3);
        EXPECT_EQ(f.w.time().timeScale(), 1);
        EXPECT_EQ(f.w.scene().name(), "playground_menu");
        EXPECT_EQ(f.w.scene().buildIndex(), 0);
    }
}

} // namespace Wistmoor::Testing
