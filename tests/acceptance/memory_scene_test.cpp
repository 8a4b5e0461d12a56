#include "platform/animation/animator.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/preferences.h"
#include "platform/services/resources.h"
#include "platform/ui/rect_transform.h"
#include "support/input_driver.h"
#include "support/test_world.h"
#include "ui/credits_scroll.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// Replays a walkthrough segment from the current frame on, its times counted from now as when the scene runs alone.
void PlaySegment(TestWorld& w, const std::string& name)
{
    InputDriver(w).PlayFile(Resources::Root() + "/demo/walkthrough/" + name);
}

/// The game time of the first trace event of that name whose member has that value, or -1.
float FirstTime(const TestWorld& w, const std::string& event, const std::string& member, const std::string& value)
{
    for (const TraceEntry& e : w.TraceOf(event))
    {
        if (e.members.contains(member) && e.members[member].get<std::string>() == value)
        {
            return e.t;
        }
    }
    return -1;
}

/// The times of the start and end events of a timeline asset.
std::vector<float> TimesOf(const TestWorld& w, const std::string& timeline)
{
    std::vector<float> times;
    for (const TraceEntry& e : w.TraceOf("timeline"))
    {
        if (e.members["timeline"].get<std::string>() == timeline)
        {
            times.push_back(e.t);
        }
    }
    return times;
}

constexpr int menuIndex = 0;
constexpr int memoryIndex = 3;
constexpr int creditsIndex = 4;

// The memory played with its walkthrough segment: the player saves, strays into the mist and is put back, wakes the
// lantern into its memory, watches the lullaby, walks into the orb, and its memory loads the credits; the credits
// then roll by themselves to their end, clear the saved game and return to the main menu.
TEST(MemoryScene, TheWalkthroughPlaysTheMemoryAndTheCreditsEndTheSavedGame)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    SceneManager& scenes = w.engine().sceneManager();
    std::vector<int> loads;
    scenes.AddSceneLoadedHandler([&](Scene& scene) { loads.push_back(scene.buildIndex()); });
    const SceneLoadResult loaded = scenes.LoadSceneNow(memoryIndex);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    PlaySegment(w, "memory.input");

    GameObject& player = *w.scene().FindById("player");
    GameObject& lantern = *w.scene().FindById("lantern");
    const Vector3 resetPoint = w.scene().FindById("resetNear")->transform().position();
    EXPECT_FALSE(lantern.activeSelf()) << "the lantern sleeps until the player comes";

    // Frame by frame through the memory, watching what the trace does not show: the reset is a jump of the player's
    // position, the lullaby holds the player still.
    struct Jump
    {
        float t;
        Vector3 from;
        Vector3 to;
    };

    std::vector<Jump> jumps;
    float lowest = 0;
    float lullabyDrift = 0;
    Vector3 lullabyPlace;
    bool lullabyPlaceKept = false;
    float lanternWoke = -1;
    std::string lanternState;
    float lanternGlowHeight = 0;
    std::vector<std::string> reedStates;
    Vector3 previous = player.transform().position();
    for (int frame = 0; frame < 40 * 50 && loads.back() != creditsIndex; ++frame)
    {
        w.StepFrames(1);
        if (loads.back() != memoryIndex)
        {
            break;
        }
        const Vector3 at = player.transform().position();
        if (Vector3::Distance(at, previous) > 1)
        {
            jumps.push_back({w.time().time(), previous, at});
        }
        previous = at;
        lowest = std::min(lowest, at.y);
        if (lanternWoke < 0 && lantern.activeSelf())
        {
            lanternWoke = w.time().time();
        }
        const std::vector<float> lullaby = TimesOf(w, "MemoryLullaby");
        if (lullaby.size() == 1)
        {
            const float lullabyStart = lullaby[0];
            // The hold starts with the cut-scene's first signal, a few hundredths in.
            if (!lullabyPlaceKept && w.time().time() >= lullabyStart + 0.1f)
            {
                lullabyPlace = at;
                lullabyPlaceKept = true;
                Animator& animator = *lantern.GetComponent<Animator>();
                lanternState = animator.GetCurrentStateName();
                lanternGlowHeight = lantern.transform().Find("Glow")->localPosition().y;
                EXPECT_TRUE(animator.GetBool("InMemory"));
                for (const char* reed : {"reed1", "reed2", "reed3", "reed4", "reed5", "reed6"})
                {
                    reedStates.push_back(w.scene().FindById(reed)->GetComponent<Animator>()->GetCurrentStateName());
                }
            }
            if (lullabyPlaceKept)
            {
                lullabyDrift = std::max(lullabyDrift, Vector3::Distance(at, lullabyPlace));
            }
        }
    }
    ASSERT_EQ(loads, (std::vector<int>{memoryIndex, creditsIndex})) << "the orb's memory loads the credits";

    // One save at the first stone, no death, and nobody fell off the moor.
    ASSERT_EQ(w.TraceOf("checkpoint").size(), 1u);
    EXPECT_EQ(w.TraceOf("checkpoint")[0].members["id"].get<int>(), 1);
    EXPECT_EQ(w.TraceOf("save").size(), 1u);
    EXPECT_TRUE(w.TraceOf("death").empty());
    EXPECT_GT(lowest, -0.2f);

    // The stray into the northern mist ends at the reset point, and that is the only jump of the walk.
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_GT(jumps[0].from.z, 2.0f) << "taken inside the mist beside the causeway";
    EXPECT_LT(Vector3::Distance(jumps[0].to, resetPoint), 0.1f);
    std::vector<TraceEntry> mistSounds;
    for (const TraceEntry& e : w.TraceOf("audio"))
    {
        if (e.members.value("event", "") == "Play_Memory_Reset")
        {
            mistSounds.push_back(e);
        }
    }
    ASSERT_EQ(mistSounds.size(), 1u) << "the mist sounds once, as it gives the player back";
    EXPECT_EQ(mistSounds[0].members["object"].get<std::string>(), "MistNorthNear");
    EXPECT_NEAR(mistSounds[0].t, jumps[0].t, 0.021f);

    // The causeway is peat underfoot: each foot's first step switches its surface to it.
    int peatSwitches = 0;
    for (const TraceEntry& e : w.TraceOf("audio"))
    {
        peatSwitches += e.members.value("op", "") == "switch" && e.members.value("switch", "") == "Peat" ? 1 : 0;
    }
    EXPECT_EQ(peatSwitches, 2);

    // The lantern wakes after the reset and is in its memory by the time the lullaby plays.
    const float lullabyStart = FirstTime(w, "timeline", "timeline", "MemoryLullaby");
    ASSERT_GT(lanternWoke, jumps[0].t);
    ASSERT_GT(lullabyStart, lanternWoke);
    EXPECT_EQ(lanternState, "Remembering");
    EXPECT_GT(lanternGlowHeight, 1.2f) << "the memory clip lifts the glow above its resting height";

    // The reeds beside the causeway sway out of step once their offsets have fired.
    EXPECT_EQ(reedStates,
              (std::vector<std::string>{"Sway", "SwayOffset1", "SwayOffset2", "Sway", "SwayOffset1", "SwayOffset2"}));

    // The lullaby: five seconds in which the player stands still, over before the orb takes the player.
    const std::vector<float> lullaby = TimesOf(w, "MemoryLullaby");
    ASSERT_EQ(lullaby.size(), 2u) << "started and ended";
    EXPECT_NEAR(lullaby[1] - lullaby[0], 5, 0.03f);
    EXPECT_TRUE(lullabyPlaceKept);
    EXPECT_LT(lullabyDrift, 0.05f);

    // The orb: walk-in, its memory, the move on, in that order and after the lullaby.
    std::vector<std::string> orb;
    for (const TraceEntry& e : w.TraceOf("orb"))
    {
        orb.push_back(e.members["state"].get<std::string>());
    }
    EXPECT_EQ(orb, (std::vector<std::string>{"walkIn", "timeline", "next"}));
    EXPECT_GT(FirstTime(w, "orb", "state", "walkIn"), lullaby[1]);
    EXPECT_GE(FirstTime(w, "timeline", "timeline", "MemoryOrbRemembrance"), 0);

    // The save at the first stone marked a game to continue in the memory.
    EXPECT_EQ(w.preferences().GetInt("previousGame"), 1);
    EXPECT_EQ(w.preferences().GetInt("currentScene"), memoryIndex);

    // The credits, from their first frame.
    const float creditsStart = w.time().time();
    PlaySegment(w, "credits.input");
    GameObject* text = w.scene().FindById("creditsText");
    ASSERT_NE(text, nullptr);
    RectTransform& rect = *text->GetComponent<RectTransform>();
    CreditsScroll& scroll = *text->GetComponent<CreditsScroll>();
    EXPECT_LE(rect.screenRect().max().y, 0) << "the roll starts below the screen";
    Transform& child = w.scene().FindById("player")->transform();
    Transform& camera = w.scene().FindById("camera")->transform();
    const float childFrom = child.position().x;
    const float cameraFrom = camera.position().x;
    while (w.TraceOf("credits").empty() && w.time().time() - creditsStart < 60)
    {
        w.StepFrames(1);
    }
    // Meanwhile the child strolled along the moor path, and the camera followed at its distance.
    EXPECT_GT(child.position().x - childFrom, 15);
    EXPECT_NEAR(camera.position().x - cameraFrom, child.position().x - childFrom, 1.0f);
    ASSERT_EQ(w.TraceOf("credits").size(), 1u) << "the credits end within a minute";
    EXPECT_EQ(w.TraceOf("credits")[0].members["state"].get<std::string>(), "end");
    EXPECT_EQ(w.preferences().GetInt("previousGame"), 0);

    // They ended by themselves: scrolled to the end, the last line resting on the screen.
    EXPECT_FALSE(scroll.startScroll);
    EXPECT_GE(rect.anchoredPosition().y, CreditsScroll::endY);
    const ScreenRect last = rect.screenRect();
    EXPECT_GT(last.y, 0);
    EXPECT_LT(last.y + 50, static_cast<float>(w.input().screenHeight()));

    for (const LogEntry& e : w.log())
    {
        EXPECT_NE(e.type, LogType::Error) << e.message;
        EXPECT_NE(e.type, LogType::Warning) << e.message;
    }

    // And after a moment the main menu.
    for (int frame = 0; frame < 5 * 50 && loads.back() != menuIndex; ++frame)
    {
        w.StepFrames(1);
    }
    EXPECT_EQ(loads, (std::vector<int>{memoryIndex, creditsIndex, menuIndex}));
}

} // namespace
} // namespace Wistmoor::Testing
