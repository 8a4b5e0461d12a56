/*
 * Checks which scene follows when a memory ends, and how two trigger volumes react to bodies. The
 * build list names scenes that have no files, so an attempted load shows up as an error with the
 * file name, and the tests read the target from the log. Enter sets up the current scene, a call
 * on the orb requests the next one, and one more frame carries out the load.
 */
#include "platform/physics/collider.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "save/save_point_manager.h"
#include "story/cutscene_trigger.h"
#include "story/vannick_go_to_scene.h"
#include "story/vannick_script.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>

namespace Wistmoor
{
namespace
{

using Platform::LogType;

/// A world whose build list is memA, memB, memC (no files behind them: a load shows as the error naming the file).
struct TransitionFixture
{
    Testing::TestWorld w;

    // Has to return void, since ASSERT_TRUE leaves the function with a plain return. That ends
    // only this helper, not the calling test.
    void Enter(int buildIndex, bool withCoordinator)
    {
        // Comes before the load, because the next scene is worked out from this list and the build
        // index passed below.
        w.engine().sceneManager().SetBuildList({"memA", "memB", "memC"});
        const char* names[] = {"memA", "memB", "memC"};
        std::string objects = R"({ "id": "orb", "name": "Orb", "components": [ { "type": "VannickGoToScene" } ] })";
        if (withCoordinator)
        {
            objects += R"(, { "id": "sp", "name": "SavePoints", "components": [ { "type": "SavePointManager" } ] })";
        }
        const auto loaded = w.engine().sceneManager().LoadSceneFromText(R"({ "objects": [ )" + objects + " ] }",
                                                                        names[buildIndex], buildIndex);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        w.StepFrames(1);
        // Removes messages from loading, so Loaded() sees only what the test itself sets off.
        w.ClearLog();
    }

    // Dereferences the search result unchecked, so Enter must have succeeded first.
    VannickGoToScene& Orb() { return *w.scene().FindObjectOfType<VannickGoToScene>(); }

    /// The scene the last frame tried to load, or "" when none.
    std::string Loaded() const
    {
        for (const char* name : {"memA", "memB", "memC"})
        {
            if (w.CountLog(LogType::Error, std::string("scenes/") + name + ".json") > 0)
            {
                return name;
            }
        }
        return "";
    }
};

TEST(MemoryTransition, TheTimelineEndLoadsTheNextSceneOrStartsOver)
{
    struct Case
    {
        const char* name;
        int buildIndex;
        bool coordinator;
        const char* expected;
        bool noNextMessage;
    };

    // From index 2 the next would be 3, past the three entries. Without the coordinator this wraps
    // to memA; with it nothing loads and a message is logged.
    const Case cases[] = {
        {"first scene without coordinator", 0, false, "memB", false},
        {"last scene without coordinator starts over", 2, false, "memA", false},
        {"first scene through the coordinator's save system", 0, true, "memB", false},
        {"last scene through the coordinator stays", 2, true, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TransitionFixture f;
        f.Enter(c.buildIndex, c.coordinator);
        f.Orb().MemoryTimeLineEnded();
        // The request is only carried out on the next frame; before it there is no error for
        // Loaded() to find.
        f.w.StepFrames(1);
        EXPECT_EQ(f.Loaded(), c.expected);
        // The text starts with "Error:" but is logged at the ordinary Log level, so it is counted
        // there.
        EXPECT_EQ(f.w.CountLog(LogType::Log, "Error: There is no next scene!"), c.noNextMessage ? 1 : 0);
    }
}

TEST(MemoryTransition, GoToSceneWithNameLoadsOnlyScenesOfTheBuildList)
{
    TransitionFixture f;
    f.Enter(0, false);
    // Set beforehand to show that the call clears it.
    f.Orb().destinationReached = true;
    f.Orb().GoToSceneWithName("memC");
    EXPECT_EQ(f.w.CountLog(LogType::Log, "going to scene 'memC'"), 1);
    EXPECT_FALSE(f.Orb().destinationReached);
    f.w.StepFrames(1);
    EXPECT_EQ(f.Loaded(), "memC");

    TransitionFixture g;
    g.Enter(0, false);
    // Makes the scene known to the manager without adding it to the build list, which is what the
    // request is refused for.
    g.w.engine().sceneManager().AddDevelopmentScene("sandbox");
    g.Orb().GoToSceneWithName("sandbox");
    EXPECT_EQ(g.w.CountLog(LogType::Log, "going to scene 'sandbox'"), 1);
    EXPECT_EQ(g.w.CountLog(LogType::Error, "'sandbox' is not in the build list"), 1);
    // Checked without stepping a frame: a refused name must not leave a load waiting.
    EXPECT_FALSE(g.w.engine().sceneManager().loadPending());
}

TEST(MemoryCompanions, ResetVolumeTakesOnlyThePlayerAndTheCutsceneTriggerAnyone)
{
    Testing::TestWorld w;
    Platform::GameObject& player = w.Create("Player");
    player.tag = "Player";
    auto& playerBox = player.AddComponent<Platform::BoxCollider>();
    auto& otherBox = w.Create("Other").AddComponent<Platform::BoxCollider>();
    Platform::GameObject& resetPoint = w.Create("ResetPoint");
    resetPoint.transform().SetPosition({1, 2, 3});
    auto& reset = w.CreateWith<VannickScript>("ResetVolume");
    reset.resetPos = &resetPoint.transform();
    Platform::GameObject& cutscene = w.Create("Cutscene");
    // Starts inactive, so its activation by the trigger can be seen.
    cutscene.SetActive(false);
    auto& trigger = w.CreateWith<StartCutscenesFromTrigger>("CutsceneVolume");
    trigger.Target = &cutscene;
    w.StepFrames(1);

    // An untagged body must leave the player where it is; only the tagged one moves it to the
    // reset point at (1, 2, 3).
    reset.OnTriggerEnter(otherBox);
    EXPECT_EQ(player.transform().position(), Platform::Vector3(0, 0, 0));
    reset.OnTriggerEnter(playerBox);
    EXPECT_EQ(player.transform().position(), Platform::Vector3(1, 2, 3));

    // The same untagged body is enough here, since this trigger makes no tag check.
    trigger.OnTriggerEnter(otherBox);
    EXPECT_TRUE(cutscene.activeSelf());
}

} // namespace
} // namespace Wistmoor
