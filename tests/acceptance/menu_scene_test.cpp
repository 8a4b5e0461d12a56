#include "platform/input/device_input.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/preferences.h"
#include "platform/services/resources.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "support/input_driver.h"
#include "support/test_world.h"
#include "ui/menu_camera.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

constexpr int menuIndex = 0;
constexpr int firstLevelIndex = 1;

std::vector<std::string> Channels(const TestWorld& w)
{
    std::vector<std::string> channels;
    for (const TraceEntry& e : w.TraceOf("raise"))
    {
        channels.push_back(e.members["channel"].get<std::string>());
    }
    return channels;
}

bool Contains(const std::vector<std::string>& values, const std::string& value)
{
    for (const std::string& v : values)
    {
        if (v == value)
        {
            return true;
        }
    }
    return false;
}

/// The game's own scenes on the runner's window size, started at the main menu.
struct MenuWorld
{
    TestWorld w{TestWorld::Options{.loadGameAssets = true}};

    MenuWorld()
    {
        w.input().SetScreenSize(1280, 720);
        const SceneLoadResult loaded = w.engine().sceneManager().LoadSceneNow(menuIndex);
        EXPECT_TRUE(loaded.ok) << loaded.error;
    }

    template <class F>
    bool RunUntil(F done, float seconds)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 50) && !done(); ++frame)
        {
            w.StepFrames(1);
        }
        return done();
    }

    void ExpectNoErrorsOrWarnings() const
    {
        for (const LogEntry& e : w.log())
        {
            EXPECT_NE(e.type, LogType::Error) << e.message;
            EXPECT_NE(e.type, LogType::Warning) << e.message;
        }
    }
};

} // namespace

// The main menu is a scene of its own: New game fades its page out and loads the first level, whose opening plays
// from the level's first frame.
TEST(MenuScene, NewGameLoadsTheFirstLevelWhichPlaysItsOpening)
{
    MenuWorld m;
    TestWorld& w = m.w;
    ASSERT_EQ(w.scene().name(), "menu");
    InputDriver(w).Play("press 3.0 NewGameBtn\n");
    ASSERT_TRUE(m.RunUntil([&] { return w.scene().buildIndex() == firstLevelIndex; }, 5));
    EXPECT_EQ(w.scene().name(), "prologue");
    w.StepFrames(2);
    EXPECT_TRUE(Contains(Channels(w), "SoundNewGame"));
    EXPECT_TRUE(Contains(Channels(w), "SoundMusicVolume")) << "the sound raiser's first-run volumes";
    const std::vector<TraceEntry> timelines = w.TraceOf("timeline");
    ASSERT_FALSE(timelines.empty());
    EXPECT_EQ(timelines.back().members["timeline"], "PrologueOpening");
    EXPECT_EQ(timelines.back().members["state"], "start");
    EXPECT_EQ(w.TraceOf("load").size(), 0u) << "a new game restores nothing";
    m.ExpectNoErrorsOrWarnings();
}

// The menu's buttons and sliders speak to the menu controller through channels: the options button asks for page 1,
// which the camera glides to, and the music slider's new value is stored as the player's setting.
TEST(MenuScene, MenuPagesAndVolumeSlidersReachTheMenuThroughTheirChannels)
{
    MenuWorld m;
    TestWorld& w = m.w;
    InputDriver(w).Play("press 3.0 OptionsBtn\n");
    w.StepSeconds(4);
    EXPECT_TRUE(Contains(Channels(w), "MenuPageRequested"));
    EXPECT_EQ(w.scene().FindById("menuCam")->GetComponent<MenuCamera>()->currentTargetIndex(), 1);

    w.scene().FindById("music")->GetComponent<Platform::Slider>()->SetValue(4);
    w.StepFrames(1);
    EXPECT_FLOAT_EQ(w.preferences().GetFloat("MusicSliderSave"), 4);
    EXPECT_TRUE(Contains(Channels(w), "MusicSliderMoved"));
    m.ExpectNoErrorsOrWarnings();
}

// The second walkthrough: saved at the first level's hedge save point, left through the pause menu, continued from
// the main menu. The level comes back at the save point, not at its start, and the child walks on from there.
TEST(MenuScene, ContinueAfterAFirstLevelSaveArrivesAtTheSavePoint)
{
    MenuWorld m;
    TestWorld& w = m.w;
    std::vector<std::string> scenes;
    w.engine().sceneManager().AddSceneLoadedHandler([&](Scene& scene) { scenes.push_back(scene.name()); });
    InputDriver(w).PlayFile(Resources::Root() + "/demo/continue.input");

    ASSERT_TRUE(m.RunUntil([&] { return scenes.size() >= 3; }, 45)) << "pause and Main menu went back to the menu";
    EXPECT_EQ(scenes, (std::vector<std::string>{"prologue", "menu", "prologue"}));
    EXPECT_EQ(w.TraceOf("checkpoint").size(), 2u) << "saved at the gate and the hedge before leaving";
    EXPECT_EQ(w.preferences().GetInt("currentScene"), firstLevelIndex);
    w.StepFrames(1);
    ASSERT_EQ(w.TraceOf("load").size(), 1u) << "the continue restored the saved game";
    const Vector3 hedge = w.scene().Find("SavePointHedge")->transform().position();
    const Vector3 start = w.scene().Find("Player")->transform().position();
    EXPECT_NEAR(Vector3::Distance(start, hedge), 0, 0.05f) << "at the save point, not at the level's start";
    EXPECT_EQ(w.TraceOf("timeline").back().members["state"], "end") << "the opening was passed over";

    w.StepSeconds(2.5f);
    const Vector3 walked = w.scene().Find("Player")->transform().position();
    EXPECT_GT(walked.x - start.x, 1.0f) << "the child is free to walk on";
    EXPECT_EQ(w.TraceOf("death").size(), 0u);
    m.ExpectNoErrorsOrWarnings();
}

// On a phone's 720 pixels every text a player reads is at least 24 pixels tall (the development panel's log aside),
// and the titles, the splash, the credits and the captions sit in the middle of their boxes.
TEST(MenuScene, TheTextsAPlayerReadsAreReadableOnAPhoneAndTheTitlesCentred)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    w.input().SetScreenSize(1280, 720);
    const char* const centred[] = {"SplashTitle", "Title", "CreditsText", "OpeningCaption"};
    int texts = 0;
    int centredSeen = 0;
    for (const int scene : {menuIndex, firstLevelIndex, 2, 4})
    {
        ASSERT_TRUE(w.engine().sceneManager().LoadSceneNow(scene).ok);
        SCOPED_TRACE(w.scene().name());
        for (const Text* text : w.scene().FindObjectsOfType<Text>(true))
        {
            if (text->name() == "DevLog")
            {
                continue;
            }
            SCOPED_TRACE(text->name());
            ++texts;
            const RectTransform* rect = text->GetComponent<RectTransform>();
            ASSERT_NE(rect, nullptr);
            EXPECT_GE(static_cast<float>(text->fontSize) * rect->Scale(), 24.0f);
            for (const char* name : centred)
            {
                if (text->name() == name)
                {
                    ++centredSeen;
                    EXPECT_EQ(static_cast<int>(text->alignment) % 3, 1) << "not centred across its box";
                }
            }
        }
    }
    EXPECT_GT(texts, 30);
    EXPECT_EQ(centredSeen, 5) << "the two credits texts and one of each other";
}

// The pause menu driven by fingers, as on a phone: the presses on the pause and resume buttons are the interface's
// and never make the child jump, a tap beside them does, and Main menu leaves the level for the menu.
TEST(MenuScene, ThePauseMenusButtonsTakeTheirPressesAndMainMenuReturnsToTheMenu)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    w.input().SetScreenSize(1280, 720);
    ASSERT_TRUE(w.engine().sceneManager().LoadSceneNow(firstLevelIndex).ok);
    InputDriver fingers(w);
    fingers.Play("press 4.5 SkipBtn\n");
    w.StepSeconds(6);
    auto jumps = [&]
    {
        int n = 0;
        for (const TraceEntry& e : w.TraceOf("player"))
        {
            n += e.members.value("action", std::string()) == "jump" ? 1 : 0;
        }
        return n;
    };
    auto tap = [&](const std::string& button)
    {
        GameObject* object = w.scene().Find(button);
        ASSERT_NE(object, nullptr) << button << " is not showing";
        const Vector2 at = object->GetComponent<RectTransform>()->screenRect().center();
        fingers.Down(0, at.x, at.y);
        w.StepFrames(2);
        fingers.Up(0, at.x, at.y);
        w.StepFrames(2);
    };

    tap("PauseBtn");
    EXPECT_EQ(w.time().timeScale(), 0);
    tap("ResumeBtn");
    EXPECT_EQ(w.time().timeScale(), 1);
    w.StepSeconds(1);
    EXPECT_EQ(jumps(), 0) << "the pause and resume presses reached the child";

    fingers.Down(0, 900, 300);
    w.StepFrames(2);
    fingers.Up(0, 900, 300);
    w.StepSeconds(1);
    EXPECT_EQ(jumps(), 1) << "a tap on the right half clear of the buttons jumps";

    tap("PauseBtn");
    tap("MainMenuBtn");
    w.StepFrames(2);
    EXPECT_EQ(w.scene().name(), "menu");
    EXPECT_EQ(w.time().timeScale(), 1);
    EXPECT_EQ(jumps(), 1);
}

// Each page change answers at once and puts a page's buttons back within a second, at the headless runner's frame
// rate and at a slow window's (the engine's longest frame): the menu camera glides on while the page shows.
TEST(MenuScene, APageChangeAnswersAtOnceAndLeavesNoButtonlessScreenForMoreThanASecond)
{
    const char* const pages[] = {"MainPanel", "OptionsPanel", "CreditsPanel"};

    struct Change
    {
        const char* button;
        int to;
    };

    const Change changes[] = {{"OptionsBtn", 1}, {"OptionsBackBtn", 0}, {"CreditsBtn", 2}, {"CreditsBackBtn", 0}};

    for (const float frame : {0.02f, 0.1f})
    {
        SCOPED_TRACE(frame);
        MenuWorld m;
        TestWorld& w = m.w;
        // A page's panel while it is active; null once hidden.
        auto group = [&](int page) { return w.scene().Find(pages[page]); };
        // A button of a page that a player can see and press.
        auto usable = [&]
        {
            for (const char* page : pages)
            {
                GameObject* panel = w.scene().Find(page);
                for (Button* b : panel != nullptr ? panel->GetComponentsInChildren<Button>() : std::vector<Button*>{})
                {
                    if (b->IsInteractable() && CanvasGroup::EffectiveAlpha(b->gameObject()) >= 0.5f)
                    {
                        return true;
                    }
                }
            }
            return false;
        };
        ASSERT_TRUE(m.RunUntil(usable, 6)) << "the main page never showed";
        w.StepSeconds(2, frame);
        int shown = 0;
        for (const Change& c : changes)
        {
            SCOPED_TRACE(c.button);
            const float before = group(shown)->GetComponent<CanvasGroup>()->alpha();
            ASSERT_TRUE(w.engine().GetSystem<UISystem>()->PressByName(c.button));
            float answered = -1;
            float blank = 0;
            float longestBlank = 0;
            float newPage = -1;
            for (float t = 0; t < 6; t += frame)
            {
                w.StepFrames(1, frame);
                GameObject* old = group(shown);
                if (answered < 0 && (old == nullptr || old->GetComponent<CanvasGroup>()->alpha() < before))
                {
                    answered = t + frame;
                }
                blank = usable() ? 0 : blank + frame;
                longestBlank = std::max(longestBlank, blank);
                GameObject* next = group(c.to);
                if (newPage < 0 && next != nullptr && CanvasGroup::EffectiveAlpha(*next) >= 0.5f)
                {
                    newPage = t + frame;
                }
            }
            EXPECT_GE(answered, 0);
            EXPECT_LE(answered, 0.5f) << "the old page did not start to fade";
            EXPECT_GE(newPage, 0) << "the new page never showed";
            EXPECT_LE(newPage, 1.5f);
            EXPECT_LE(longestBlank, 1.0f + frame / 2);
            shown = c.to;
        }
        m.ExpectNoErrorsOrWarnings();
    }
}

// A player with a game controller: the d-pad walks the main menu, A starts a new game, and the first level's hints
// name the pad's buttons, or the keys once the keyboard is used.
TEST(MenuScene, APadDrivesTheMainMenuAndTheHintsNameTheDeviceLastUsed)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    w.input().SetScreenSize(1280, 720);
    ASSERT_TRUE(w.engine().sceneManager().LoadSceneNow(0).ok);
    Platform::DeviceInputSource pad(w.input());
    Platform::UISystem& ui = *w.engine().GetSystem<Platform::UISystem>();
    auto press = [&](Platform::DeviceInputSource::PadButton b)
    {
        pad.PadButtonChanged(0, b, true);
        pad.PadButtonChanged(0, b, false);
        pad.EndOfEvents();
        w.StepFrames(1);
    };
    auto focused = [&] { return ui.focused() != nullptr ? ui.focused()->name() : std::string("(none)"); };
    w.StepSeconds(3);

    std::vector<std::string> visited;
    for (int i = 0; i < 5; ++i)
    {
        press(Platform::DeviceInputSource::PadButton::DpadDown);
        visited.push_back(focused());
    }
    // Without a saved game Continue takes no presses, and the focus passes it by.
    EXPECT_EQ(visited, (std::vector<std::string>{"NewGameBtn", "OptionsBtn", "CreditsBtn", "ExitBtn", "ExitBtn"}));
    for (int i = 0; i < 3; ++i)
    {
        press(Platform::DeviceInputSource::PadButton::DpadUp);
    }
    ASSERT_EQ(focused(), "NewGameBtn");
    press(Platform::DeviceInputSource::PadButton::A);
    w.StepSeconds(1);
    ASSERT_EQ(w.scene().buildIndex(), firstLevelIndex) << "A started a new game";

    // The hint as its tutorial volume shows it, with the level's interface up (the opening hides it meanwhile).
    Platform::GameObject& hint = *w.scene().FindById("hintJump");
    Platform::Text& text = *hint.GetComponent<Platform::Text>();
    for (Platform::Transform* t = &hint.transform(); t != nullptr; t = t->parent())
    {
        t->gameObject().SetActive(true);
    }
    w.StepFrames(1);
    EXPECT_EQ(text.text, "Press A (Cross) to jump");
    pad.Key("right", true);
    pad.EndOfEvents();
    w.StepFrames(1);
    EXPECT_EQ(text.text, "Press Space to jump");
    for (const LogEntry& e : w.log())
    {
        EXPECT_NE(e.type, Platform::LogType::Error) << e.message;
    }
}

} // namespace Wistmoor::Testing
