/*
 * Tests the main menu's camera, the splash screen and the credits by building small scenes and
 * stepping frames. MainMenu assembles its scene in code and Splash loads its own from JSON text;
 * both step one frame, so the components have started before a test acts. Page changes go through
 * the menu or straight to the camera, and the outcome is read from positions, panel alphas and the
 * timeline. The credits tests drive the scrolling text directly, and the last test carries a
 * preference from the end of the credits into a newly loaded menu.
 */
#include "platform/engine/application.h"
#include "platform/timeline/timeline.h"
#include "platform/track/track.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "support/input_driver.h"
#include "support/test_world.h"
#include "ui/continue_enabler.h"
#include "ui/credits_scroll.h"
#include "ui/menu_camera.h"
#include "ui/splash_screen.h"
#include "ui/ui_menu.h"
#include "ui/white_fade_controller.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// The main menu: a four-point rail along x at y 2, z -10 (places x 0 and 12), a rail camera there, three look
/// targets, three page panels (the main one shown), the opening timeline and a menu controller.
struct MainMenu
{
    TestWorld w;
    UIMenu* menu = nullptr;
    MenuCamera* cam = nullptr;
    TimelinePlayer* opening = nullptr;
    std::vector<CanvasGroup*> panels;
    std::vector<GameObject*> targets;

    // Neither the rail nor the opening timeline is handed to the camera, which has to find both
    // itself. Targets and panels are added in the same order, so one page number selects from both
    // lists.
    MainMenu()
    {
        menu = &w.CreateWith<UIMenu>("Menu");
        Track& rail = w.CreateWith<Track>("Rail");
        rail.transform().SetPosition({0, 2, -10});
        rail.wayPoints = {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}};
        w.CreateWith<VirtualCamera>("RailCamera").transform().SetPosition({0, 2, -10});
        auto& timeline = w.Asset<TimelineAsset>("Opening");
        timeline.duration = 30;
        opening = &w.CreateWith<TimelinePlayer>("Opening");
        opening->timeline = &timeline;

        cam = &w.CreateWith<MenuCamera>("MenuCamera");
        cam->transform().SetPosition({0, 2, -10});
        cam->camLookSpeed = 5;
        cam->camMoveTime = 25;
        cam->activateMenuThreshold = 0.1f;
        cam->waitBeforeMoving = 0.5f;
        const Vector3 lookAt[3] = {{0, 2, 0}, {12, 2, 0}, {20, 2, -5}};
        for (int i = 0; i < 3; ++i)
        {
            GameObject& t = w.Create("Target" + std::to_string(i));
            t.transform().SetPosition(lookAt[i]);
            targets.push_back(&t);
            cam->lookAtTargets.emplace_back(t);
            CanvasGroup& panel = w.CreateWith<CanvasGroup>("Page" + std::to_string(i));
            // Only page 0 starts visible and active, matching a menu that opens on its main page.
            panel.SetAlpha(i == 0 ? 1.0f : 0.0f);
            panel.gameObject().SetActive(i == 0);
            panels.push_back(&panel);
            cam->menuObjectsToSetActivate.emplace_back(panel);
        }
        w.StepFrames(1);
    }

    // Measured from where the camera is now, so the direction changes while it glides along the
    // rail.
    Vector3 ForwardTo(int target) const
    {
        return (targets[static_cast<std::size_t>(target)]->transform().position() - cam->transform().position())
            .normalized();
    }

    // Zero when the camera looks straight at the target.
    float Facing(int target) const { return Vector3::Angle(cam->transform().forward(), ForwardTo(target)); }
};

} // namespace

TEST(MenuCamera, FacesTheFirstTargetAndFindsItsRailTimelineAndMenus)
{
    MainMenu m;
    EXPECT_LT(m.Facing(0), 0.01f);
    EXPECT_NE(m.cam->_rail.get(), nullptr);
    EXPECT_EQ(m.cam->startingTimeline.get(), m.opening);
    // No frame is stepped before the check: the menu's page change must reach the camera within
    // the call.
    m.menu->ChangeMenu(2);
    EXPECT_EQ(m.cam->currentTargetIndex(), 2);
}

// The rail has four points, so its last index is 3; pages beyond the three targets head there as
// well, and a negative page counts as page 0. The cases share one menu and step no frames, which
// is why the camera is never moving.
TEST(MenuCamera, PageZeroHeadsForTheFirstWayPointAndEveryOtherPageForTheLast)
{
    struct Case
    {
        int page;
        int railIndex;
    };

    MainMenu m;
    for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{1, 3}, Case{2, 3}, Case{3, 3}, Case{7, 3}})
    {
        SCOPED_TRACE(c.page);
        m.cam->ChangeLookAt(c.page);
        EXPECT_EQ(m.cam->railIndex(), c.railIndex);
        EXPECT_FALSE(m.cam->moving());
    }
}

// Follows one page change by the clock: the old panel is gone by 0.4 s, the camera still waits at
// 0.48 s and moves at 0.54 s, which brackets `waitBeforeMoving` of 0.5 s. The wait therefore
// counts from the page change, not from the end of the fade.
TEST(MenuCamera, AChangeOfPageFadesThePanelOutWaitsGlidesAndFadesTheNewPanelIn)
{
    MainMenu m;
    m.menu->ChangeMenu(1);
    m.w.StepFrames(20);
    EXPECT_FALSE(m.panels[0]->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(m.cam->transform().position().x, 0);
    m.w.StepFrames(4);
    EXPECT_FALSE(m.cam->moving());
    m.w.StepFrames(3);
    EXPECT_TRUE(m.cam->moving());
    EXPECT_EQ(m.cam->currentLookAt(), 1);

    // The glide only has to come within 0.1 of the last way point; height and depth must not leave
    // the rail. By now the new panel is fully shown and the sequence has ended.
    m.w.StepSeconds(4);
    EXPECT_NEAR(m.cam->transform().position().x, 12, 0.1f);
    EXPECT_FLOAT_EQ(m.cam->transform().position().y, 2);
    EXPECT_FLOAT_EQ(m.cam->transform().position().z, -10);
    EXPECT_LT(m.Facing(1), 1);
    EXPECT_TRUE(m.panels[1]->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(m.panels[1]->alpha(), 1);
    EXPECT_FALSE(m.cam->IsSequenceRunning("WaitForTextFade"));

    // The way back has to cover the wait, the glide and the fade again, hence 5 s.
    m.menu->ChangeMenu(0);
    m.w.StepSeconds(5);
    EXPECT_NEAR(m.cam->transform().position().x, 0, 0.1f);
    EXPECT_LT(m.Facing(0), 1);
    EXPECT_FLOAT_EQ(m.panels[0]->alpha(), 1);
    EXPECT_FALSE(m.panels[1]->gameObject().activeSelf());
}

// With three targets, page 5 is held to target index 2, while `currentLookAt` keeps the page as
// requested. No panel has index 5, so all of them end inactive.
TEST(MenuCamera, APageBeyondTheTargetsLooksAtTheLastTargetAndShowsNoPanel)
{
    MainMenu m;
    m.cam->ChangeLookAt(5);
    m.w.StepSeconds(5);
    EXPECT_EQ(m.cam->currentTargetIndex(), 2);
    EXPECT_EQ(m.cam->currentLookAt(), 5);
    EXPECT_NEAR(m.cam->transform().position().x, 12, 0.1f);
    EXPECT_LT(m.Facing(2), 1);
    for (CanvasGroup* panel : m.panels)
    {
        EXPECT_FALSE(panel->gameObject().activeSelf());
    }
}

// The alpha drops by 0.05 a frame, and the opening starts in the frame that brings it below 0.05,
// about 1 / 0.05 = 20 frames after the start of the game.
TEST(MenuCamera, ANewGameFadesTheMainPanelAndPlaysTheOpeningWhenItFallsBelowTheStep)
{
    MainMenu m;
    m.w.StepFrames(5);
    m.menu->StartGame();
    EXPECT_FALSE(m.opening->isPlaying());
    float before = m.panels[0]->alpha();
    int frames = 0;
    // The limit of 40 frames ends the loop if the opening does not start; the assertion after it
    // then fails.
    while (!m.opening->isPlaying() && frames < 40)
    {
        before = m.panels[0]->alpha();
        m.w.StepFrames(1);
        ++frames;
        EXPECT_NEAR(m.panels[0]->alpha(), std::max(0.0f, before - 0.05f), 1e-5f);
    }
    ASSERT_TRUE(m.opening->isPlaying());
    // `before` is the alpha one frame earlier, so these two checks pin the start to the frame that
    // crosses the step.
    EXPECT_GE(before, 0.05f);
    EXPECT_LT(m.panels[0]->alpha(), 0.05f);
    // Repeated float subtraction can put the crossing one frame earlier or later.
    EXPECT_NEAR(frames, 20, 1);

    // Later frames keep asking; the opening plays on instead of restarting, and the camera stays put.
    m.menu->ChangeMenu(1);
    m.w.StepSeconds(2);
    // A restart in each frame would keep the time near 0 instead of letting it reach about 2 s.
    EXPECT_GT(m.opening->time(), 1.9);
    EXPECT_FLOAT_EQ(m.cam->transform().position().x, 0);
}

namespace
{

/// Counts the fade calls the splash's white fades run.
class SplashProbe : public Component
{
public:
    int fades = 0;

    void Fade() { ++fades; }

    // Exposes the method by name, so that the `fadeEvent` entries in the scene text can call it.
    static void Reflect(Reflector& r) { r.Method("Fade", &SplashProbe::Fade); }
};

WISTMOOR_REGISTER_COMPONENT(SplashProbe);

struct Splash
{
    TestWorld w;
    InputDriver input{w};
    SplashProbe* probe = nullptr;
    SplashScreen* splash = nullptr;

    /// A splash object with its own white fade (delayed by 5 s or not) and, when asked, a child with another.
    Splash(bool delayFade, bool childFade)
    {
        // The logo time and the quality preference are set before the scene loads, so that its
        // components find them when they start.
        w.engine().application().SetStartupLogoSeconds(1);
        w.preferences().SetInt("Quality", 1);
        // The same text serves the splash object and its child, so both fades raise the same probe
        // and its counter adds them up.
        const std::string fade = std::string(R"({ "type": "WhiteFadeController", "splashDuration": 5, "delayFade": )") +
                                 (delayFade ? "true" : "false") +
                                 R"(, "fadeEvent": [ { "target": "obj:probe/SplashProbe", "call": "Fade" } ] })";
        const std::string child =
            childFade ? R"(, "children": [ { "name": "Logo", "components": [ )" + fade + " ] } ]" : std::string();
        const auto r = w.LoadScene(R"({ "name": "Splash", "objects": [
            { "id": "probe", "name": "Probe", "components": [ { "type": "SplashProbe" } ] },
            { "id": "splash", "name": "Splash", "components": [ )" +
                                   fade + R"(, { "type": "SplashScreen" } ])" + child + " } ] }");
        EXPECT_TRUE(r.ok) << r.error;
        probe = w.scene().FindObjectOfType<SplashProbe>();
        splash = w.scene().FindObjectOfType<SplashScreen>();
        w.StepFrames(1);
    }

    // Press and release go into separate frames, so that the touch is down for a whole frame
    // before it ends.
    void Tap()
    {
        input.Down(0, 400, 300);
        w.StepFrames(1);
        input.Up(0, 400, 300);
        w.StepFrames(1);
    }
};

} // namespace

// The splash's own fade is listed twice in `fadeControllers` and a child's fade once, which gives
// 2 or 3 entries. Undelayed, each entry counts at once; a delayed own fade counts once in all,
// after its 5 s.
TEST(SplashScreen, AppliesTheStoredQualityAndRaisesTheOwnFadeTwiceAndEveryChildFade)
{
    struct Case
    {
        bool delayFade;
        bool childFade;
        int fadesAtOnce;
        int fadesAfterTheDelay;
        const char* name;
    };

    for (const Case& c : {Case{false, false, 2, 2, "own fade at once"}, Case{false, true, 3, 3, "with a child"},
                          Case{true, false, 0, 1, "own fade delayed"}})
    {
        SCOPED_TRACE(c.name);
        Splash s(c.delayFade, c.childFade);
        EXPECT_EQ(s.w.engine().quality().GetQualityLevel(), 1);
        EXPECT_EQ(s.splash->fadeControllers.size(), c.childFade ? 3u : 2u);
        EXPECT_EQ(s.probe->fades, c.fadesAtOnce);
        // 6 s is past the 5 s delay, so a delayed fade has run and a further call from an
        // undelayed one would be noticed.
        s.w.StepSeconds(6);
        EXPECT_EQ(s.probe->fades, c.fadesAfterTheDelay);
    }
}

// The startup logo lasts 1 s here. A tap during it must neither fade nor use up the one tap that
// counts.
TEST(SplashScreen, OnlyTheFirstTapAfterTheStartupLogoRunsTheFadeAtOnce)
{
    Splash s(true, false);
    s.Tap();
    EXPECT_EQ(s.probe->fades, 0);
    EXPECT_FALSE(s.splash->doOnce());

    s.w.StepSeconds(1);
    s.Tap();
    EXPECT_EQ(s.probe->fades, 1);
    EXPECT_TRUE(s.splash->doOnce());
    // The tap bypasses the delay without clearing the controller's setting.
    EXPECT_TRUE(s.splash->fadeControllers.front()->delayFade);

    s.Tap();
    // Long enough for the original 5 s delay to run out: neither the second accepted moment nor
    // the delayed fade may add to the count.
    s.w.StepSeconds(6);
    EXPECT_EQ(s.probe->fades, 1);
}

TEST(CreditsScroll, ScrollsAlongItsUpAxisEachPhysicsStepAndStopsAtAnchoredY11200)
{
    TestWorld w;
    GameObject& text = w.Create("Credits");
    text.transform().SetPosition({0, 0.25f, 0});
    RectTransform& rect = text.AddComponent<RectTransform>();
    rect.SetAnchoredPosition({3, 11199.5f});
    CreditsScroll& credits = text.AddComponent<CreditsScroll>();
    // The start is the anchored y of 11199.5 plus the object's own y of 0.25, and the text moves
    // there as soon as the component is added.
    EXPECT_EQ(credits.startPos, Vector2(3, 11199.75f));
    EXPECT_EQ(rect.anchoredPosition(), credits.startPos);

    w.StepFrames(2);
    EXPECT_EQ(rect.anchoredPosition(), credits.startPos);
    credits.SetActiveScroll(true);
    w.StepFrames(2);
    // Two physics steps of 0.1 each: 11199.75 + 0.2 = 11199.95. Floats near 11200 are about 0.001
    // apart, hence the wide tolerance.
    EXPECT_NEAR(rect.anchoredPosition().y, 11199.95f, 5e-3f);
    EXPECT_TRUE(credits.startScroll);
    w.StepFrames(1);
    // The third step passes 11200 and clears the flag. The overshoot of 0.05 stays, as the
    // position is not pulled back to the limit.
    EXPECT_NEAR(rect.anchoredPosition().y, 11200.05f, 5e-3f);
    EXPECT_FALSE(credits.startScroll);
    w.StepFrames(5);
    EXPECT_NEAR(rect.anchoredPosition().y, 11200.05f, 5e-3f);
    EXPECT_FLOAT_EQ(rect.anchoredPosition().x, 3);

    // Switched off and on again it starts over, its scroll flag kept.
    credits.SetEnabled(false);
    credits.SetEnabled(true);
    EXPECT_EQ(rect.anchoredPosition(), credits.startPos);
}

// A quarter turn about z points the up axis along negative x, so three steps at speed 2 give x =
// -6. The speed counts per physics step and is not scaled by the frame time.
TEST(CreditsScroll, ATurnedTextScrollsAlongItsOwnUpAxis)
{
    TestWorld w;
    GameObject& text = w.Create("Credits");
    text.transform().SetEulerAngles({0, 0, 90});
    RectTransform& rect = text.AddComponent<RectTransform>();
    CreditsScroll& credits = text.AddComponent<CreditsScroll>();
    credits.scrollSpeed = 2;
    credits.SetActiveScroll(true);
    w.StepFrames(3);
    EXPECT_NEAR(rect.anchoredPosition().x, -6, 1e-4f);
    EXPECT_NEAR(rect.anchoredPosition().y, 0, 1e-4f);
}

// The preferences belong to the engine, not to the scene, so the cleared `previousGame` is still
// there when the menu scene replaces the credits.
TEST(EndCredit, AfterTheCreditsTheContinueButtonOfAFreshMenuCannotBePressed)
{
    TestWorld w;
    w.preferences().SetInt("previousGame", 1);
    w.CreateWith<EndCredit>("EndCredit").ResetSaves();
    EXPECT_EQ(w.preferences().GetInt("previousGame"), 0);
    // The end of the game shows in the trace, once per call.
    const auto ends = w.TraceOf("credits");
    // Asserted, because the next line reads the first element.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].members, Json({{"state", "end"}}));

    const auto r = w.LoadScene(R"({ "name": "MainMenu", "objects": [
        { "name": "ContinueBtn", "components": [ { "type": "Button" }, { "type": "ContinueEnabler" } ] } ] })");
    ASSERT_TRUE(r.ok) << r.error;
    w.StepFrames(1);
    EXPECT_FALSE(w.scene().FindObjectOfType<Button>()->interactable);
}

} // namespace Wistmoor::Testing
