// The playground's player animated by motion matching with the shipped database, and the runner's motion trace.
#include "motion_matching/motion_matching.h"
#include "platform/animation/animator.h"
#include "platform/services/resources.h"
#include "player/movement.h"
#include "support/input_driver.h"
#include "support/run_command.h"
#include "support/test_world.h"

#include <cmath>
#include <cstdlib>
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

// Steps the world through the demo input script and looks at each step that adds a motion trace
// event. The event's clip and frame are looked up in a map built from the loaded database, and the
// state stored there must equal the movement component's state at that moment. At the end, the set
// of states seen shows that the script really reached all four.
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

    // The trace names a choice only by clip and frame, so this pair is the key that leads back to
    // the database entry and its state.
    std::map<std::pair<std::string, int>, int> stateOfFrame;
    for (const auto& e : mm->GetFeatureVectors())
    {
        stateOfFrame[{e.GetClipName(), e.GetFrame()}] = e.GetState();
    }
    std::set<int> statesPlayed;
    std::size_t seen = 0;
    // Covers 1050 steps, 21 seconds at 50 steps a second. Stepping singly matters: the movement
    // state is read right after the step that made the choice, before it can change again.
    for (int frame = 0; frame < 21 * 50; ++frame)
    {
        w.StepFrames(1);
        const auto events = w.TraceOf("motion");
        // No new event means that no choice was made in this step, so there is nothing to compare.
        if (events.size() == seen)
        {
            continue;
        }
        seen = events.size();
        const std::string clip = events.back().members["clip"].get<std::string>();
        const int clipFrame = events.back().members["frame"].get<int>();
        SCOPED_TRACE(clip + " frame " + std::to_string(clipFrame));
        const auto entry = stateOfFrame.find({clip, clipFrame});
        // Must stop here when the lookup fails, because the next line dereferences the iterator.
        ASSERT_NE(entry, stateOfFrame.end());
        EXPECT_EQ(entry->second, movement->moveState->value);
        statesPlayed.insert(movement->moveState->value);
        EXPECT_EQ(animator->GetCurrentStateName(0), clip);
    }
    EXPECT_EQ(statesPlayed, (std::set<int>{0, 1, 2, 3}));
    // 21 s with a choice every 0.2 s gives about 105 events, so 100 leaves a little room.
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

// Runs the real binary twice with arguments that differ only in the motion flag, then counts the
// trace lines of both kinds. The run without the flag shows that the events stay out of an
// ordinary trace.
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
        int searches = 0;
        while (std::getline(lines, line))
        {
            // The output mixes both streams, so lines are picked by their text first and only
            // matching ones are parsed as JSON.
            if (line.find("\"ev\":\"motionSearch\"") != std::string::npos)
            {
                const Json event = ParseJson(line, "trace").value;
                EXPECT_EQ(event["candidates"].size(), 10u) << line;
                EXPECT_EQ(event["predicted"].size(), 4u) << line;
                ++searches;
                continue;
            }
            // The closing quote after motion is part of the pattern, so a motionSearch line could
            // not match here either.
            if (line.find("\"ev\":\"motion\"") == std::string::npos)
            {
                continue;
            }
            const Json event = ParseJson(line, "trace").value;
            ASSERT_TRUE(event.is_object()) << line;
            // The four members are the time, the event name, the clip and the frame; a new member
            // in the trace has to be reflected here.
            ASSERT_EQ(event.size(), 4u) << line;
            EXPECT_TRUE(event["clip"].is_string()) << line;
            EXPECT_TRUE(event["frame"].is_number_integer()) << line;
            // Searching backwards from position 0 can only match at the start of the line, which
            // makes this a prefix test.
            EXPECT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
            ++motions;
        }
        // Searches at 0.02 s, 0.22 s, ... 0.82 s, and the choice changes on each.
        EXPECT_EQ(motions, asked ? 5 : 0);
        // The five searches fall at 0.02, 0.22, 0.42, 0.62 and 0.82 s; the next, at 1.02 s, lies
        // beyond the one second simulated.
        EXPECT_EQ(searches, asked ? 5 : 0) << "each search as the debugger sees it";
    }
}

} // namespace

// The playground's floor cleared for a long straight stretch: the player starts on it at x 8 with nothing ahead.
Platform::SceneLoadResult LoadOpenFloor(Testing::TestWorld& w)
{
    Json scene = ParseJson(Resources::LoadText("scenes/playground").value_or(""), "playground").value;
    // The objects to keep are gathered in a new array, so nothing is erased from the list while it
    // is being walked.
    Json kept = Json::array();
    for (Json& object : scene["objects"])
    {
        const std::string name = object.value("name", "");
        if (name == "Player")
        {
            // Changes the object in place, which has to happen before it is copied into the kept
            // list below.
            object["position"] = Json::array({8, 0, 0});
        }
        if (name != "SneakZone" && name != "JumpPlatform" && name != "Crate")
        {
            kept.push_back(object);
        }
    }
    scene["objects"] = kept;
    return w.LoadScene(scene.dump(), "playground");
}

struct Choices
{
    int searches = 0;
    // Choices that are not the playing clip advanced by the search interval (within 2 frames).
    int jumps = 0;
    std::set<std::string> clips;
};

// The choices of the motion trace between `from` and `to` seconds, each judged against the one before it.
Choices ChoicesBetween(const Testing::TestWorld& w, double from, double to)
{
    Choices c;
    std::string clip;
    int frame = 0;
    for (const auto& e : w.TraceOf("motion"))
    {
        const double t = e.t;
        const std::string nextClip = e.members["clip"].get<std::string>();
        const int nextFrame = e.members["frame"].get<int>();
        // The first event of a run has no predecessor and is not counted. Events before the window
        // still update clip and frame below, so the first choice inside it is judged against the
        // real previous one.
        if (t >= from && t < to && !clip.empty())
        {
            ++c.searches;
            // Ten frames are 0.2 s at 50 frames a second. After frame 30, a choice of frames 38 to
            // 42 in the same clip plays on, while frame 43 or another clip is a jump. Going from a
            // clip's end back to its start counts as a jump too.
            c.jumps += nextClip == clip && std::abs(nextFrame - (frame + 10)) <= 2 ? 0 : 1;
            c.clips.insert(nextClip);
        }
        clip = nextClip;
        frame = nextFrame;
    }
    return c;
}

// Runs each case in a fresh world on the open floor and judges only the choices inside the case's
// time window, so the moments of starting to move are left out.
TEST(PlaygroundMotion, AtRestTheChildStandsIdleAndSteadyLocomotionPlaysOnInItsClip)
{
    struct Case
    {
        const char* name;
        const char* script;
        double from, to;
        int maxJumps;
        const char* clipPrefix;
    };

    // clang-format off
    const Case cases[] = {
        {"at rest",          "",                     0.5, 10.5, 2, "idle_"},
        {"a straight walk",  "stick 0.5 8.0 90 0.6", 2.0, 7.0,  5, "walk_"},
        {"a straight run",   "stick 0.5 8.0 90 1",   2.0, 7.0,  5, "run_"},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Testing::TestWorld w(Testing::TestWorld::Options{.loadGameAssets = true});
        const Platform::SceneLoadResult loaded = LoadOpenFloor(w);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        Testing::InputDriver touches(w);
        touches.Play(c.script);
        // Runs slightly past the window's end, so that the searches due just before it are in the
        // trace.
        w.StepSeconds(static_cast<float>(c.to) + 0.1f);
        const Choices choices = ChoicesBetween(w, c.from, c.to);
        // Five searches a second are expected, less one for the window's edges: a 5 s window needs
        // at least 24, the 10 s one 49. Without this, an empty trace would pass the jump limit.
        ASSERT_GE(choices.searches, static_cast<int>((c.to - c.from) * 5) - 1);
        EXPECT_LE(choices.jumps, c.maxJumps) << choices.searches << " searches";
        for (const std::string& clip : choices.clips)
        {
            EXPECT_EQ(clip.rfind(c.clipPrefix, 0), 0u) << clip;
        }
    }
}
