#include "support/headless_run.h"
#include "support/pinned_hash.h"
#include "support/run_command.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Every byte of the demo's trace: each event of the whole game and the game second it happened at. A change to the
// simulation that moves an event by one frame, or adds or drops one, moves it.
constexpr std::uint64_t kDemoTraceHash = 0xb856fa6dfb2bca6a;

using Wistmoor::Testing::Fnv1a64;
using Wistmoor::Testing::HeadlessRun;
using Wistmoor::Testing::MatchesPinnedHash;
using Wistmoor::Testing::RunCommand;
using Wistmoor::Testing::RunHeadless;
using Wistmoor::Testing::TraceLine;
using RunResult = Wistmoor::Testing::CommandResult;

} // namespace

// The whole game, as `./scripts/play` runs it without a display: the walkthrough plays from the main menu through
// every level to the end of the credits, at the fastest the simulation allows.
TEST(Walkthrough, PlaysTheWholeGameToTheEndOfTheCreditsWithTheDeathsAndCheckpointsItIsWrittenFor)
{
    const HeadlessRun run = RunHeadless(WISTMOOR_BINARY, "--demo");
    const RunResult& r = run.result;
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("The end: the credits were reached at"), std::string::npos) << r.output;

    std::vector<std::string> scenes;
    for (const TraceLine& e : run.Of("scene"))
    {
        scenes.push_back(e.members.value("name", std::string()));
    }
    // Each orb loads the next scene once; the death goes back to a checkpoint within the prologue, no reload.
    EXPECT_EQ(scenes, (std::vector<std::string>{"menu", "prologue", "forest", "memory", "credits"})) << r.output;
    // The one death is the lane guard's, on purpose.
    ASSERT_EQ(run.Of("death").size(), 1u) << r.output;
    EXPECT_EQ(run.Of("respawn").size(), 1u) << r.output;
    EXPECT_EQ(run.Of("load").size(), 1u) << "the checkpoint restored once";
    // Three save points in the prologue, three in the forest, one in the memory.
    EXPECT_EQ(run.Checkpoints(), (std::vector<int>{1, 2, 3, 1, 2, 3, 1})) << r.output;
    std::vector<std::string> levelEvents;
    for (const TraceLine& e : run.Of("levelEvent"))
    {
        levelEvents.push_back(e.members.value("name", std::string()));
    }
    EXPECT_EQ(levelEvents,
              (std::vector<std::string>{"HoldForOpening", "CrateBridge", "GateLevers", "EastPlateStepped",
                                        "WestPlateStepped", "OwlsFaceGate", "LanternsKindle", "FirefliesScatter"}))
        << r.output;
    // Only the lane guard (which catches the child once) and the forest's hunter ever go for the player; the yard
    // guard is sneaked past and the watcher never spots the child behind the rocks.
    std::map<std::string, std::vector<std::string>> noticed;
    for (const TraceLine& e : run.Of("enemy"))
    {
        const std::string state = e.members.value("state", std::string());
        if (state == "aggro" || state == "heard" || state == "spotted" || state == "embrace")
        {
            noticed[e.members.value("name", std::string())].push_back(state);
        }
    }
    EXPECT_EQ(noticed.size(), 2u) << r.output;
    EXPECT_TRUE(noticed.count("LaneGuard") == 1 && noticed.count("Hunter") == 1) << r.output;
    EXPECT_EQ(std::count(noticed["LaneGuard"].begin(), noticed["LaneGuard"].end(), "embrace"), 1);
    EXPECT_EQ(run.Of("orb").size(), 9u) << "walk-in, timeline and next at each of the three orbs";
    ASSERT_EQ(run.Of("credits").size(), 1u);
    EXPECT_GT(run.Of("credits")[0].t, run.Of("scene").back().t);
    for (const TraceLine& e : run.Of("log"))
    {
        const std::string level = e.members.value("level", std::string());
        EXPECT_TRUE(level != "Error" && level != "Exception" && level != "Warning")
            << e.t << " s: " << e.members.value("msg", std::string());
    }
}

// The demo runs from a folder of its own with this tree's resources, so that neither the working directory nor a
// resource folder named by the environment reaches the hash.
TEST(Walkthrough, TheDemosTraceGivesItsPinnedHash)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("wistmoor-demo-hash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const RunResult r =
        RunCommand("cd '" + folder.string() + "' && env WISTMOOR_RESOURCES='" + WISTMOOR_GAME_RESOURCES + "' '" +
                   WISTMOOR_BINARY + "' --headless --demo --trace demo.jsonl");
    std::ostringstream trace;
    trace << std::ifstream(folder / "demo.jsonl", std::ios::binary).rdbuf();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(r.status, 0) << r.output;

    Fnv1a64 hash;
    hash.Add(trace.str());
    EXPECT_TRUE(MatchesPinnedHash(hash.value(), kDemoTraceHash, "the demo's trace", "kDemoTraceHash"))
        << "`wistmoor --headless --demo --trace FILE` writes the trace, to compare with one from before the change";
}
