/*
 * Tests the in-game development panel: its log and frame-rate texts, its pause, teleport and level
 * controls, and the clearing of the save marker. Each test builds a `PanelFixture`, which links
 * the tool to its scene objects before activating it and then runs one frame. The tests call the
 * tool directly or write to the platform log, which the tool listens to while it is enabled. The
 * texts are refreshed by a timer, so tests that read them must first step simulated time.
 */
#include "devtools/development_tool.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "save/save_point_manager.h"
#include "support/test_world.h"
#include "ui/ui_menu.h"

#include <gtest/gtest.h>
#include <string>

namespace Wistmoor::DevelopmentTools
{
namespace
{

using Platform::LogType;
using Platform::Vector3;

/// A level with a player, a coordinator listing save points at (10, 0, 0) and (20, 0, 0), a menu, and the panel with
/// its text elements and number fields. The panel starts hidden unless asked.
struct PanelFixture
{
    Testing::TestWorld w;
    Platform::GameObject& player = w.Create("Player");
    SaveLoadSystem::SavePointManager* coordinator = nullptr;
    UIMenu& menu = w.CreateWith<UIMenu>("Menu");
    Platform::GameObject& panel = w.Create("Panel");
    Platform::Text& debugText = w.CreateWith<Platform::Text>("DebugText");
    Platform::Text& fpsText = w.CreateWith<Platform::Text>("FpsText");
    Platform::Text& warning = w.CreateWith<Platform::Text>("Warning");
    Platform::InputField& savePointField = w.CreateWith<Platform::InputField>("SavePointNum");
    Platform::InputField& levelField = w.CreateWith<Platform::InputField>("LevelNum");
    DevelopmentTool* tool = nullptr;

    // Without a coordinator the pointer stays null and no save points exist, which is the case the
    // tool has to warn about.
    explicit PanelFixture(bool panelActive = false, bool withCoordinator = true)
    {
        player.tag = "Player";
        if (withCoordinator)
        {
            coordinator = &w.CreateWith<SaveLoadSystem::SavePointManager>("SavePoints");
            for (int i = 1; i <= 2; ++i)
            {
                Platform::GameObject& point = w.Create("SavePoint" + std::to_string(i), &coordinator->transform());
                point.transform().SetPosition({10.0f * i, 0, 0});
                coordinator->savePoints.emplace_back(&point);
            }
        }
        panel.SetActive(panelActive);
        // Hidden at first, so that finding it active later shows that the tool turned it on.
        warning.gameObject().SetActive(false);
        Platform::GameObject& host = w.Create("DevTools");
        // The tool's links are set while its host is inactive, so its start-up code finds them in
        // place when the host is activated.
        host.SetActive(false);
        tool = &host.AddComponent<DevelopmentTool>();
        tool->mainPanel = &panel;
        tool->debugText = &debugText;
        tool->fpsText = &fpsText;
        tool->warningText = &warning;
        tool->goToSavePointNum = &savePointField;
        tool->goToLevelNum = &levelField;
        host.SetActive(true);
        w.StepFrames(1);
    }
};

TEST(DevelopmentPanel, EntriesHaveTheExactTextAndAnExceptionAddsItsStackTrace)
{
    PanelFixture f;
    // Start-up may already have logged something, so the test compares against this state instead
    // of assuming an empty log.
    const std::size_t before = f.tool->logEntryCount();
    const std::string initial = f.tool->logText();
    Platform::Log::Warning("the lantern is out");
    ASSERT_EQ(f.tool->logEntryCount(), before + 1);
    EXPECT_EQ(f.tool->logText(), initial + "\n [Warning] : the lantern is out");

    const std::string start = f.tool->logText();
    f.tool->Log("boom", "at Enemy::EnemyHug\nat Scheduler::Tick", LogType::Exception);
    // An exception makes two entries, the message and its stack trace, so the count goes from
    // `before + 1` to `before + 3`. The trace gets a line break but no type tag.
    EXPECT_EQ(f.tool->logEntryCount(), before + 3);
    EXPECT_EQ(f.tool->logText(), start + "\n [Exception] : boom" + "\nat Enemy::EnemyHug\nat Scheduler::Tick");

    struct Case
    {
        LogType type;
        const char* expected;
    };

    for (const Case c : {Case{LogType::Error, "\n [Error] : m"}, Case{LogType::Assert, "\n [Assert] : m"},
                         Case{LogType::Log, "\n [Log] : m"}})
    {
        SCOPED_TRACE(c.expected);
        const std::string prior = f.tool->logText();
        // The stack trace is passed for these types too, but only the message may reach the text.
        f.tool->Log("m", "ignored", c.type);
        EXPECT_EQ(f.tool->logText(), prior + c.expected);
    }
}

TEST(DevelopmentPanel, KeepsTheLastThousandEntries)
{
    PanelFixture f;
    for (int i = 0; i < 1005; ++i)
    {
        f.tool->Log("m" + std::to_string(i), "", LogType::Log);
    }
    EXPECT_EQ(f.tool->logEntryCount(), DevelopmentTool::maxLogEntries);
    std::string expected;
    // Of the 1005 messages m0 to m1004 the oldest five are dropped, leaving m5 to m1004. Anything
    // logged at start-up is older still and is pushed out as well.
    for (int i = 5; i < 1005; ++i)
    {
        expected += "\n [Log] : m" + std::to_string(i);
    }
    EXPECT_EQ(f.tool->logText(), expected);
}

TEST(DevelopmentPanel, TogglingTwiceReturnsToTheFirstStateAndTheLogKeepsArriving)
{
    for (bool startsActive : {false, true})
    {
        SCOPED_TRACE(startsActive ? "starts shown" : "starts hidden");
        PanelFixture f(startsActive);
        EXPECT_EQ(f.tool->devToolActive(), startsActive);
        f.tool->ToggleDevelopmentToolPanel();
        EXPECT_EQ(f.panel.activeSelf(), !startsActive);
        // The pause comes between the toggles so that time stands still when the second one runs,
        // which makes its effect on the time scale visible.
        f.tool->PauseGame(true);
        f.tool->ToggleDevelopmentToolPanel();
        EXPECT_EQ(f.panel.activeSelf(), startsActive);
        EXPECT_EQ(f.tool->devToolActive(), startsActive);
        // Each toggle logs this message once, whether it shows or hides the panel.
        EXPECT_EQ(f.w.CountLog(LogType::Log, "Debug Mode Active"), 2);
        // Hiding the panel resumes the game; showing it leaves the time scale alone.
        EXPECT_EQ(f.w.time().timeScale(), startsActive ? 0.0f : 1.0f);
    }

    PanelFixture f;
    Platform::Log::Warning("while hidden");
    // Three seconds take in the timer's firings at 1 s and 2.5 s. While the panel is hidden they
    // change neither the texts nor the measured rate.
    f.w.StepSeconds(3);
    EXPECT_EQ(f.debugText.text, "");
    EXPECT_EQ(f.fpsText.text, "");
    EXPECT_EQ(f.tool->fps(), 0);
    // The menus' cheat-mode control shows the panel; the next refresh shows what came while it was hidden.
    f.menu.CheatMode();
    EXPECT_TRUE(f.panel.activeSelf());
    // The next firing is due at 4 s, which falls within this step.
    f.w.StepSeconds(1.5f);
    EXPECT_NE(f.debugText.text.find("\n [Warning] : while hidden"), std::string::npos);
    EXPECT_EQ(f.tool->fps(), 50);
    EXPECT_EQ(f.fpsText.text, "FPS: 50");
}

TEST(DevelopmentPanel, TheTextsRefreshOnlyOnTheTimer)
{
    PanelFixture f(true);
    // The timer fires 1 s after creation and then every 1.5 s.
    f.w.StepSeconds(0.9f);
    EXPECT_EQ(f.fpsText.text, "");
    f.w.StepSeconds(0.2f);
    EXPECT_EQ(f.fpsText.text, "FPS: 50");
    Platform::Log::Info("after the refresh");
    // The second refresh is due at 2.5 s. This step ends shortly before it, at about 2.4 s, and
    // the next one shortly after, at about 2.6 s.
    f.w.StepSeconds(1.3f);
    EXPECT_EQ(f.debugText.text.find("after the refresh"), std::string::npos);
    f.w.StepSeconds(0.2f);
    EXPECT_NE(f.debugText.text.find("after the refresh"), std::string::npos);
}

TEST(DevelopmentPanel, ADisabledPanelHearsNoLog)
{
    PanelFixture f;
    // Listening follows the enabled state, and what was logged in the meantime is not fetched
    // later.
    f.tool->SetEnabled(false);
    Platform::Log::Info("unheard");
    f.tool->SetEnabled(true);
    Platform::Log::Info("heard");
    EXPECT_EQ(f.tool->logText().find("unheard"), std::string::npos);
    // "heard" is also part of "unheard", so this check means something only because the one before
    // it has ruled out the other message.
    EXPECT_NE(f.tool->logText().find("heard"), std::string::npos);
}

TEST(DevelopmentPanel, TeleportsToTheTypedSavePointAndRefusesWhatIsNoNumber)
{
    PanelFixture f;
    f.savePointField.SetText("2");
    f.tool->TeleportToSavePoint();
    // Typed numbers count from 1, so "2" is the second entry of the list, at x = 20. The player is
    // put one unit above the save point.
    EXPECT_EQ(f.player.transform().position(), Vector3(20, 1, 0));

    // Back to the origin, so that a refused teleport shows as an unchanged position.
    f.player.transform().SetPosition({0, 0, 0});
    f.savePointField.SetText("two");
    f.tool->TeleportToSavePoint();
    EXPECT_EQ(f.player.transform().position(), Vector3(0, 0, 0));
    EXPECT_EQ(f.w.CountLog(LogType::Error, "'two' in SavePointNum is not a whole number"), 1);
    // The tool's own error passes through the platform log and so also appears in the panel.
    EXPECT_NE(f.tool->logText().find("\n [Error] : DevelopmentTool: 'two'"), std::string::npos);
}

TEST(DevelopmentPanel, WithoutACoordinatorItWarnsAndTheSaveControlsDoNothing)
{
    PanelFixture f(false, false);
    EXPECT_TRUE(f.warning.gameObject().activeSelf());
    f.savePointField.SetText("1");
    f.tool->TeleportToSavePoint();
    f.tool->DisableSaving();
    EXPECT_EQ(f.player.transform().position(), Vector3(0, 0, 0));
    EXPECT_EQ(f.w.CountLog(LogType::Error, ""), 0);
}

TEST(DevelopmentPanel, OpensTheTypedLevelAndResumesTimeFirst)
{
    struct Case
    {
        const char* typed;
        bool loads;
        int errors;
    };

    // The build list below has two scenes, with indices 0 and 1. "1" loads; "7" and "-1" are whole
    // numbers outside the list and start no load, without the number error; "1.5" fails as a
    // number and logs that error once.
    for (const Case c : {Case{"1", true, 0}, Case{"7", false, 0}, Case{"-1", false, 0}, Case{"1.5", false, 1}})
    {
        SCOPED_TRACE(c.typed);
        PanelFixture f;
        f.w.engine().sceneManager().SetBuildList({"menu", "level1"});
        f.w.time().SetTimeScale(0);
        f.levelField.SetText(c.typed);
        f.tool->goToLevel();
        // Time resumes in every case, even when no level is loaded.
        EXPECT_EQ(f.w.time().timeScale(), 1.0f);
        EXPECT_EQ(f.w.engine().sceneManager().loadPending(), c.loads);
        EXPECT_EQ(f.w.CountLog(LogType::Error, "is not a whole number"), c.errors);
    }
}

TEST(DevelopmentPanel, DeleteSaveFileClearsOnlyTheMarker)
{
    PanelFixture f;
    f.w.preferences().SetInt("previousGame", 1);
    f.w.preferences().SetString("playerSave", "kept");
    // Only the `previousGame` marker is cleared. The stored `playerSave` text stays, whatever the
    // method's name suggests.
    f.tool->DeleteSaveFile();
    EXPECT_EQ(f.w.preferences().GetInt("previousGame"), 0);
    EXPECT_EQ(f.w.preferences().GetString("playerSave"), "kept");
}

} // namespace
} // namespace Wistmoor::DevelopmentTools
