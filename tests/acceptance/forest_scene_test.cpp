#include "enemies/big.h"
#include "interaction/interactable.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/math/math.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/resources.h"
#include "story/spawn_footprints.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

constexpr int forestIndex = 2;
constexpr int memoryIndex = 3;

/// The values of one member over the trace events of that name, in order.
std::vector<std::string> Members(const TestWorld& w, const std::string& event, const std::string& member,
                                 const std::string& onlyName = "")
{
    std::vector<std::string> values;
    for (const TraceEntry& e : w.TraceOf(event))
    {
        if (onlyName.empty() || e.members.value("name", std::string()) == onlyName)
        {
            values.push_back(e.members[member].is_string() ? e.members[member].get<std::string>()
                                                           : e.members[member].dump());
        }
    }
    return values;
}

/// Footsteps per surface: each post of the step event sounds the surface switch its foot carries at that moment
/// (the project's default, grass, until a foot's first switch).
std::map<std::string, int> StepsBySurface(const TestWorld& w)
{
    std::map<std::string, std::string> surfaceOf;
    std::map<std::string, int> steps;
    for (const TraceEntry& e : w.TraceOf("audio"))
    {
        const std::string op = e.members.value("op", std::string());
        const std::string object = e.members.value("object", std::string());
        if (op == "switch" && e.members.value("group", std::string()) == "Surface")
        {
            surfaceOf[object] = e.members.value("switch", std::string());
        }
        else if (op == "post" && e.members.value("event", std::string()) == "Play_Footstep")
        {
            EXPECT_TRUE(object == "LeftFoot" || object == "RightFoot") << object;
            ++steps[surfaceOf.count(object) != 0 ? surfaceOf[object] : "Grass"];
        }
    }
    return steps;
}

/// The game time of the first trace event of that name whose member has that value, or -1.
float FirstTime(const TestWorld& w, const std::string& event, const std::string& member, const std::string& value)
{
    for (const TraceEntry& e : w.TraceOf(event))
    {
        if (e.members.value(member, std::string()) == value)
        {
            return e.t;
        }
    }
    return -1;
}

// The forest played with its walkthrough segment: footsteps on grass, wood and stone; the hunter wakes and is
// outrun to the ravine, which it cannot cross; the watcher looks over the clearing and never sees the player behind
// the rocks; the plates turn the two owls, whose headings open the gate; the lanterns kindle on their timer; three
// save points; the orb's memory moves the game on to the memory scene. Nobody dies.
TEST(ForestScene, TheWalkthroughCrossesTheForestUnseenAndAliveToTheOrb)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    SceneManager& scenes = w.engine().sceneManager();
    if (scenes.sceneCountInBuildSettings() == 0)
    {
        ASSERT_TRUE(scenes.LoadBuildList());
    }
    std::vector<int> loads;
    std::size_t logBeforeMemory = 0;
    scenes.AddSceneLoadedHandler(
        [&](Scene& scene)
        {
            loads.push_back(scene.buildIndex());
            if (scene.buildIndex() == memoryIndex)
            {
                logBeforeMemory = w.log().size();
            }
        });
    const SceneLoadResult loaded = scenes.LoadSceneNow(forestIndex);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    InputDriver(w).PlayFile(Resources::Root() + "/demo/walkthrough/forest.input");
    const float start = w.time().time();

    GameObject& player = *w.scene().FindById("player");
    GameObject& hunter = *w.scene().FindById("hunter");
    GameObject& gate = *w.scene().FindById("gate");
    GameObject& eastOwl = *w.scene().FindById("owlEast");
    GameObject& westOwl = *w.scene().FindById("owlWest");
    const float ravineStart = w.scene().FindById("ravine")->transform().position().z - 2.5f;
    const Vector3 hunterStart = hunter.transform().position();
    Enemies::Big& watcher = *w.scene().FindById("big")->GetComponent<Enemies::Big>();
    ASSERT_TRUE(gate.activeSelf());

    // Frame by frame, watching what the trace does not show: how near the hunter came and how far it got.
    float closestHunter = 1e9f;
    float hunterFarthestNorth = hunterStart.z;
    int framesInWatchedCone = 0;
    bool reachedCourtyard = false;
    bool gateOpenAtCourtyard = false;
    std::vector<int> owlHeadings;
    bool gateClosed = true;
    bool owlsToggled = false;
    bool lanternsLit = false;
    bool orbDone = false;
    std::size_t mostFootprints = 0;
    for (int frame = 0; frame < 70 * 50; ++frame)
    {
        w.StepFrames(1);
        mostFootprints = std::max(mostFootprints, w.scene().FindObjectsOfType<DestroyFootprint>().size());
        orbDone = !Members(w, "orb", "state").empty() && Members(w, "orb", "state").back() == "next";
        if (orbDone)
        {
            break;
        }
        closestHunter =
            std::min(closestHunter, Vector3::Distance(player.transform().position(), hunter.transform().position()));
        hunterFarthestNorth = std::max(hunterFarthestNorth, hunter.transform().position().z);
        // Inside the watcher's view cone and reach while it watches: only the rocks keep the player unseen there.
        if (watcher.isSpawned() && !watcher.isChangingState())
        {
            const Transform& eye = watcher.visionGameObject->transform();
            const Vector3 toPlayer = player.transform().position() - eye.position();
            if (Vector3::Angle(eye.forward(), toPlayer) < (watcher.fieldOfView + 4) * 0.5f &&
                toPlayer.magnitude() < watcher.viewDistance)
            {
                ++framesInWatchedCone;
            }
        }
        // The forest is unloaded within the frame its orb ends in: what it looked like is kept from frame to frame.
        owlHeadings = {static_cast<int>(eastOwl.transform().eulerAngles().y),
                       static_cast<int>(westOwl.transform().eulerAngles().y)};
        gateClosed = gate.activeSelf();
        owlsToggled = eastOwl.GetComponent<Interaction::Interactable>()->toggleState &&
                      westOwl.GetComponent<Interaction::Interactable>()->toggleState;
        lanternsLit = w.scene().FindById("lanterns")->activeSelf();
        if (!reachedCourtyard && Members(w, "checkpoint", "id").size() == 3)
        {
            reachedCourtyard = true;
            gateOpenAtCourtyard = !gate.activeSelf();
        }
    }
    ASSERT_TRUE(orbDone) << "the orb's memory ended within 70 s";
    // The walking clips leave a footprint at each step, and each fades after four seconds.
    EXPECT_GT(mostFootprints, 3u);
    EXPECT_LT(mostFootprints, 40u);

    // Nobody dies, nobody is caught or seen.
    EXPECT_TRUE(w.TraceOf("death").empty());
    EXPECT_TRUE(w.TraceOf("respawn").empty());
    EXPECT_EQ(Members(w, "checkpoint", "id"), (std::vector<std::string>{"1", "2", "3"}));

    // The hunter is aggressive from its first waking and chases, but never comes within its embrace, and the ravine
    // stops it.
    const std::vector<std::string> hunterStates = Members(w, "enemy", "state", "Hunter");
    ASSERT_GE(hunterStates.size(), 2u);
    EXPECT_EQ(hunterStates[0], "dormant");
    EXPECT_EQ(hunterStates[1], "aggro") << "it wakes into its chase";
    for (const std::string& s : hunterStates)
    {
        EXPECT_TRUE(s == "dormant" || s == "aggro") << s;
    }
    EXPECT_GT(hunterFarthestNorth - hunterStart.z, 2.0f) << "it ran after the player";
    EXPECT_LT(hunterFarthestNorth, ravineStart) << "it stayed on its side of the ravine";
    EXPECT_GT(closestHunter, 2.5f) << "never near its embrace (1.2)";

    // The watcher shows itself and looks over the clearing while the player crosses it, and never spots them.
    const std::vector<std::string> watcherStates = Members(w, "enemy", "state", "Watcher");
    EXPECT_EQ(watcherStates, (std::vector<std::string>{"appearing", "watching", "disappearing", "hidden"}));
    EXPECT_GT(framesInWatchedCone, 3 * 50) << "the player crossed its view cone while it watched, behind the rocks";

    // The level events: each plate turns its owl, the owls' headings together open the gate, the lanterns kindle on
    // their timer (40 s after the events are set up, 0.3 s into the level), the fireflies scatter in the courtyard.
    EXPECT_EQ(Members(w, "levelEvent", "name"),
              (std::vector<std::string>{"EastPlateStepped", "WestPlateStepped", "OwlsFaceGate", "LanternsKindle",
                                        "FirefliesScatter"}));
    EXPECT_EQ(owlHeadings, (std::vector<int>{270, 90})) << "the owls look at each other across the way through";
    EXPECT_FALSE(gateClosed);
    EXPECT_TRUE(gateOpenAtCourtyard) << "the gate was open when the player reached the courtyard behind it";
    EXPECT_TRUE(owlsToggled) << "each plate worked its owl's own interactable";
    EXPECT_NEAR(FirstTime(w, "levelEvent", "name", "LanternsKindle") - start, 40.3f, 0.05f);
    EXPECT_TRUE(lanternsLit);

    // The player's feet sound on all three surfaces, each with its own switch.
    const std::map<std::string, int> steps = StepsBySurface(w);
    EXPECT_GE(steps.count("Grass") ? steps.at("Grass") : 0, 10) << "tuft by tuft through the tall grass";
    EXPECT_GE(steps.count("Wood") ? steps.at("Wood") : 0, 6) << "plank by plank over the bridge";
    EXPECT_GE(steps.count("Stone") ? steps.at("Stone") : 0, 6) << "flagstone by flagstone";
    EXPECT_EQ(steps.size(), 3u);

    // The orb walks the player in, plays the memory, and the game moves on to the next scene of the build list.
    EXPECT_EQ(Members(w, "orb", "state"), (std::vector<std::string>{"walkIn", "timeline", "next"}));
    const bool memoryWritten = std::filesystem::exists(Resources::Root() + "/scenes/memory.json");
    if (memoryWritten)
    {
        EXPECT_EQ(loads, (std::vector<int>{forestIndex, memoryIndex}));
    }
    else
    {
        EXPECT_EQ(loads, std::vector<int>{forestIndex});
    }

    // Nothing logs an error or a warning in the forest; only the memory scene may not be written yet.
    const std::size_t forestLog = memoryWritten && logBeforeMemory > 0 ? logBeforeMemory : w.log().size();
    for (std::size_t i = 0; i < forestLog; ++i)
    {
        const LogEntry& e = w.log()[i];
        if (e.type != LogType::Error && e.type != LogType::Warning)
        {
            continue;
        }
        const bool memoryMissing =
            !memoryWritten && e.type == LogType::Error && e.message.find("memory") != std::string::npos;
        EXPECT_TRUE(memoryMissing) << e.message;
    }
}

} // namespace
} // namespace Wistmoor::Testing
