// The playground's player animated by motion matching with the shipped database, and the runner's motion trace.
#include "motion_matching/motion_matching.h"
#include "platform/animation/animator.h"
#include "platform/services/resources.h"
#include "player/movement.h"
#include "support/input_driver.h"
#include "support/run_command.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

TEST(PlaygroundMotion, TheJoystickWalkSneakRunAndIdleArePlayedFromEntriesOfThePlayersMovementState)
{
    Testing::TestWorld w(Testing::TestWorld::Options{.loadGameAssets = true});
    w.ClearLog();
    SceneManager& scenes = w.engine().sceneManager();
    SceneLoadResult loaded = scenes.LoadSceneNow(scenes.AddDevelopmentScene("playground"));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    Testing::InputDriver touches(w);
    touches.Play(Resources::LoadText("demo/playground").value_or(""));
    GameObject* player = w.scene().Find("Player");
    ASSERT_NE(player, nullptr);
    auto* mm = player->GetComponent<MotionMatching::MotionMatching>();
    auto* movement = player->GetComponent<Movement>();
    auto* animator = player->GetComponent<Animator>();
    ASSERT_TRUE(mm != nullptr && movement != nullptr && animator != nullptr);
    ASSERT_GE(mm->GetFeatureVectors().size(), 20000u);

    std::map<std::pair<std::string, int>, int> stateOfFrame;
    for (const auto& e : mm->GetFeatureVectors())
    {
        stateOfFrame[{e.GetClipName(), e.GetFrame()}] = e.GetState();
    }
    std::set<int> statesPlayed;
    std::size_t seen = 0;
    for (int frame = 0; frame < 21 * 50; ++frame)
    {
        w.StepFrames(1);
        const auto events = w.TraceOf("motion");
        if (events.size() == seen)
        {
            continue;
        }
        seen = events.size();
        const std::string clip = events.back().members["clip"].get<std::string>();
        const int clipFrame = events.back().members["frame"].get<int>();
        SCOPED_TRACE(clip + " frame " + std::to_string(clipFrame));
        const auto entry = stateOfFrame.find({clip, clipFrame});
        ASSERT_NE(entry, stateOfFrame.end());
        EXPECT_EQ(entry->second, movement->moveState->value);
        statesPlayed.insert(movement->moveState->value);
        EXPECT_EQ(animator->GetCurrentStateName(0), clip);
    }
    EXPECT_EQ(statesPlayed, (std::set<int>{0, 1, 2, 3}));
    EXPECT_GE(seen, 100u) << "a choice every 0.2 s";
    EXPECT_EQ(animator->pose().joints.size(), 18u) << "the whole skeleton is animated";
    EXPECT_EQ(animator->GetLayerWeight(1), 0.0f) << "the \"MotionMatching\" layer faded out";
    for (const Testing::LogEntry& e : w.log())
    {
        EXPECT_NE(e.type, LogType::Error) << e.message;
    }
}

// Runs the game binary; stdout and stderr together.
std::pair<int, std::string> RunGame(const std::string& arguments)
{
    const Testing::CommandResult r = Testing::RunCommand(std::string(WISTMOOR_BINARY) + " " + arguments);
    return {r.status, r.output};
}

TEST(PlaygroundMotion, TheRunnerTracesTheChosenClipAndFrameOnlyWhenAskedTo)
{
    const auto script = Resources::ResolvePath("demo/playground.txt", nullptr);
    ASSERT_TRUE(script.has_value());
    const std::string run = "--headless --scene playground --seconds 1 --trace - --prefs :memory: --input " + *script;
    for (bool asked : {true, false})
    {
        SCOPED_TRACE(asked ? "--trace-motion" : "without --trace-motion");
        const auto [status, output] = RunGame(run + (asked ? " --trace-motion" : ""));
        ASSERT_EQ(status, 0) << output;
        std::istringstream lines(output);
        std::string line;
        int motions = 0;
        while (std::getline(lines, line))
        {
            if (line.find("\"ev\":\"motion\"") == std::string::npos)
            {
                continue;
            }
            const Json event = ParseJson(line, "trace").value;
            ASSERT_TRUE(event.is_object()) << line;
            ASSERT_EQ(event.size(), 4u) << line;
            EXPECT_TRUE(event["clip"].is_string()) << line;
            EXPECT_TRUE(event["frame"].is_number_integer()) << line;
            EXPECT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
            ++motions;
        }
        // Searches at 0.02 s, 0.22 s, ... 0.82 s, and the choice changes on each.
        EXPECT_EQ(motions, asked ? 5 : 0);
    }
}

} // namespace
