#include "platform/input/device_input.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "support/input_driver.h"
#include "support/test_world.h"
#include "ui/menu_camera.h"

#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

std::vector<std::string> Members(const TestWorld& w, const std::string& event, const std::string& member)
{
    std::vector<std::string> values;
    for (const TraceEntry& e : w.TraceOf(event))
    {
        values.push_back(e.members[member].is_string() ? e.members[member].get<std::string>()
                                                       : e.members[member].dump());
    }
    return values;
}

std::vector<std::string> StatesOf(const TestWorld& w, const std::string& enemy)
{
    std::vector<std::string> states;
    for (const TraceEntry& e : w.TraceOf("enemy"))
    {
        if (e.members["name"] == enemy)
        {
            states.push_back(e.members["state"].get<std::string>());
        }
    }
    return states;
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

} // namespace

// The prologue's walkthrough segment played on the shipped scene from its first frame with fresh preferences: menu,
// skipped opening, the sneak past the yard guard, one death to the lane guard, the push-down, the crate bridge, the
// gate levers and the memory orb that moves the game on to build index 1.
TEST(PrologueScene, TheWalkthroughSegmentPlaysFromTheMenuToTheOrbWithOneDeathAndTheGateOpened)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    // The runner's window size: taps and swipes land on the right half of this screen.
    w.input().SetScreenSize(1280, 720);
    const std::string resources = Resources::Root();
    const bool forestExists = std::filesystem::exists(resources + "/scenes/forest.json");
    const SceneLoadResult loaded = w.engine().sceneManager().LoadSceneNow(0);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(w.scene().name(), "prologue");
    InputScriptParseResult segment = LoadInputScript(resources + "/demo/walkthrough/prologue.input");
    ASSERT_TRUE(segment.ok()) << segment.error;
    w.input().PlayScript(std::move(segment.script));

    auto orbStates = [&] { return Members(w, "orb", "state"); };
    auto runUntil = [&](auto done, float seconds)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 50) && !done(); ++frame)
        {
            w.StepFrames(1);
        }
        return done();
    };

    // Up to the orb taking the player over; the level is still there to look at.
    ASSERT_TRUE(runUntil([&] { return !orbStates().empty(); }, 90)) << "the segment never reached the orb";
    const GameObject* bars = w.scene().Find("Bars");
    ASSERT_NE(bars, nullptr);
    EXPECT_GT(bars->transform().position().y, 3.5f) << "the gate's bars are raised out of the way";
    const GameObject* crate = w.scene().Find("PeatCrate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(crate->transform().position().y, -0.5f, 0.05f) << "the crate lies in the trench, flush with the floor";
    EXPECT_NEAR(crate->transform().position().x, 56.55f, 0.1f);

    // On to the memory's end, which loads the next scene in the same frame: the log up to the frame before is all the
    // prologue's, the last frame's also holds what the next scene said while loading.
    std::size_t prologueLog = w.log().size();
    ASSERT_TRUE(runUntil(
        [&]
        {
            const bool ended = orbStates().size() >= 3;
            prologueLog = ended ? prologueLog : w.log().size();
            return ended;
        },
        6))
        << "the memory never ended";
    EXPECT_EQ(orbStates(), (std::vector<std::string>{"walkIn", "timeline", "next"}));
    if (forestExists)
    {
        EXPECT_EQ(w.scene().buildIndex(), 1) << "the forest follows the prologue";
    }

    // The menu's new game played the opening, and its skip button cut it short.
    const std::vector<TraceEntry> timelines = w.TraceOf("timeline");
    ASSERT_GE(timelines.size(), 3u);
    EXPECT_EQ(timelines[0].members["timeline"], "PrologueOpening");
    EXPECT_EQ(timelines[0].members["state"], "start");
    EXPECT_EQ(timelines[1].members["timeline"], "PrologueOpening");
    EXPECT_EQ(timelines[1].members["state"], "end");
    EXPECT_LT(timelines[1].t - timelines[0].t, 4.0f) << "skipped, not played through its 30 s";
    EXPECT_EQ(timelines[2].members["timeline"], "PrologueMemory");
    EXPECT_TRUE(Contains(Members(w, "raise", "channel"), "SoundMusicVolume")) << "the sound raiser's first-run volumes";
    EXPECT_TRUE(Contains(Members(w, "raise", "channel"), "SoundNewGame"));

    // Three save points in level order, one death between the second and the third, and the respawn's reload.
    EXPECT_EQ(Members(w, "checkpoint", "id"), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(w.TraceOf("death").size(), 1u);
    ASSERT_EQ(w.TraceOf("respawn").size(), 1u);
    EXPECT_EQ(w.TraceOf("load").size(), 1u) << "only the respawn restores the saved game";
    const float died = w.TraceOf("death")[0].t;
    EXPECT_GT(died, w.TraceOf("checkpoint")[1].t);
    EXPECT_LT(died, w.TraceOf("checkpoint")[2].t);
    EXPECT_NEAR(w.TraceOf("respawn")[0].t - died, 1.0f, 0.021f);

    // The yard guard never noticed the sneak along the hedge; the lane guard heard, chased and caught the child once,
    // and was pushed down once later.
    for (const std::string& state : StatesOf(w, "YardGuard"))
    {
        SCOPED_TRACE(state);
        EXPECT_TRUE(state == "dormant" || state == "patrol" || state == "reset");
    }
    const std::vector<std::string> lane = StatesOf(w, "LaneGuard");
    for (const char* state : {"heard", "aggro", "embrace", "attack", "pushedDown", "gettingUp"})
    {
        SCOPED_TRACE(state);
        EXPECT_TRUE(Contains(lane, state));
    }
    int embraces = 0;
    int pushes = 0;
    for (const std::string& state : lane)
    {
        embraces += state == "embrace" ? 1 : 0;
        pushes += state == "pushedDown" ? 1 : 0;
    }
    EXPECT_EQ(embraces, 1);
    EXPECT_EQ(pushes, 1);

    // The level's events: the menu hold at the start, the crate leaving its place, and the two levers opening the
    // gate, each once.
    EXPECT_EQ(Members(w, "levelEvent", "name"), (std::vector<std::string>{"HoldForMenu", "CrateBridge", "GateLevers"}));

    // Nothing complains during the prologue; until the forest exists, its load fails with exactly one error.
    int forestLoadErrors = 0;
    for (std::size_t i = 0; i < w.log().size(); ++i)
    {
        const LogEntry& e = w.log()[i];
        if (!forestExists && e.type == LogType::Error && e.message.find("forest") != std::string::npos)
        {
            ++forestLoadErrors;
            continue;
        }
        if (i >= prologueLog && forestExists)
        {
            continue; // the forest's own load
        }
        EXPECT_NE(e.type, LogType::Error) << e.message;
        EXPECT_NE(e.type, LogType::Warning) << e.message;
    }
    EXPECT_EQ(forestLoadErrors, forestExists ? 0 : 1);
}

// The menu's buttons and sliders speak to the menu controller through channels: the options button asks for page 1,
// which the camera glides to, and the music slider's new value is stored as the player's setting.
TEST(PrologueScene, MenuPagesAndVolumeSlidersReachTheMenuThroughTheirChannels)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    w.input().SetScreenSize(1280, 720);
    ASSERT_TRUE(w.engine().sceneManager().LoadSceneNow(0).ok);
    InputDriver(w).Play("press 3.0 OptionsBtn\n");
    w.StepSeconds(4);
    EXPECT_TRUE(Contains(Members(w, "raise", "channel"), "MenuPageRequested"));
    EXPECT_EQ(w.scene().FindById("menuCam")->GetComponent<MenuCamera>()->currentTargetIndex(), 1);

    w.scene().FindById("music")->GetComponent<Platform::Slider>()->SetValue(4);
    w.StepFrames(1);
    EXPECT_FLOAT_EQ(w.preferences().GetFloat("MusicSliderSave"), 4);
    EXPECT_TRUE(Contains(Members(w, "raise", "channel"), "MusicSliderMoved"));
    for (const LogEntry& e : w.log())
    {
        EXPECT_NE(e.type, Platform::LogType::Error) << e.message;
        EXPECT_NE(e.type, Platform::LogType::Warning) << e.message;
    }
}

// A player with a game controller: the d-pad walks the main menu, A starts a new game, and the first level's hints
// name the pad's buttons, or the keys once the keyboard is used.
TEST(PrologueScene, APadDrivesTheMainMenuAndTheHintsNameTheDeviceLastUsed)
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
    EXPECT_TRUE(Contains(Members(w, "timeline", "timeline"), "PrologueOpening")) << "A started a new game";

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
