#include "acceptance_fixture.h"
#include "enemies/enemy.h"
#include "support/headless_run.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

std::string Script(const std::string& name)
{
    return (std::filesystem::path(__FILE__).parent_path() / "data" / "play" / name).string();
}

// Heard by the lane guard and chased through the third save point: the point does not save with the guard at the
// child's heels, so the catch brings her back at the hedge save point with the guard on its patrol, and the child
// standing there without input is not caught again.
TEST(CheckpointChase, RunningThroughASavePointWithTheGuardBehindDoesNotSaveTheChase)
{
    const HeadlessRun run = RunHeadless(WISTMOOR_BINARY, "--scene prologue --prefs :memory: --seconds 100 --input '" +
                                                             Script("chased_through_save_point.input") + "'");
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    const std::vector<std::string> lane = run.StatesOf("LaneGuard");
    ASSERT_NE(std::find(lane.begin(), lane.end(), "aggro"), lane.end()) << "the guard chased the child";
    EXPECT_EQ(run.Checkpoints(), (std::vector<int>{1, 2})) << run.result.output;
    ASSERT_EQ(run.Of("death").size(), 1u) << run.result.output;
    ASSERT_EQ(run.Of("respawn").size(), 1u);
    const double respawned = run.Of("respawn")[0].t;
    for (const TraceLine& e : run.Of("enemy"))
    {
        const std::string state = e.members.value("state", std::string());
        EXPECT_FALSE(e.t > respawned && (state == "heard" || state == "aggro" || state == "embrace"))
            << e.members.value("name", std::string()) << " " << state << " at " << e.t << " s";
    }
}

// Standing in a save point while the guard chases: nothing is saved until the chase is over, then the point saves
// without the player stepping out and in again. A sleeping guard with its chase flag left set does not hold it up.
TEST(CheckpointChase, ASavePointWaitsForTheChaseToEndWhileThePlayerStaysInside)
{
    AcceptanceWorld a;
    TestWorld& w = a.w();
    a.Enter(1);
    w.ClearTrace();
    Enemies::Enemy& guard = *a.Object("Guard").GetComponent<Enemies::Enemy>();
    ASSERT_FALSE(guard.behaviourInactive) << "woken at once by the distance check";

    guard.SetAggro(true);
    a.Object("Player").transform().SetPosition(a.Object("SavePoint1").transform().position());
    w.StepSeconds(0.5f);
    EXPECT_TRUE(w.TraceOf("checkpoint").empty()) << "no save with the guard coming";

    guard.SetAggro(false);
    w.StepFrames(2);
    EXPECT_EQ(w.TraceOf("checkpoint").size(), 1u) << "saved once the chase ended, the player still inside";

    // A fresh level: the guard asleep keeps its flag but chases nobody.
    a.Enter(1);
    w.ClearTrace();
    Enemies::Enemy& sleeper = *a.Object("Guard").GetComponent<Enemies::Enemy>();
    sleeper.SetAggro(true);
    sleeper.BehaviourInactive(true);
    a.Object("Player").transform().SetPosition(a.Object("SavePoint1").transform().position());
    w.StepFrames(2);
    EXPECT_EQ(w.TraceOf("checkpoint").size(), 1u);
    a.ExpectNoErrors();
}

} // namespace
} // namespace Wistmoor::Testing
