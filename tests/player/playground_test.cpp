/*
 * Plays the recorded touch script in the real playground scene and judges the run by its trace,
 * its log and the poses of player and camera. The first test loads scene and script, steps 1050
 * frames while watching for the sneak-zone cap, then sorts the player's trace events into actions
 * and movement states. The second performs the run twice in separate worlds and compares
 * everything recorded as one string. The scene must be loaded before the script plays, and the
 * script before any frame is stepped.
 */
#include "camera/camera_movement.h"
#include "platform/services/resources.h"
#include "platform/ui/rect_transform.h"
#include "player/movement.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

// The development playground with its demo script: every move of the player shows in the trace, the sneak zone
// caps the pace, and the rail camera follows along.
TEST(Playground, TheDemoWalksSneaksRunsJumpsAndPushesAndTheCameraFollows)
{
    TestWorld w(TestWorld::Options{.loadGameAssets = true});
    // Only what the scene and its run report counts here; the game's asset files have tests of their own.
    w.ClearLog();
    SceneManager& scenes = w.engine().sceneManager();
    SceneLoadResult loaded = scenes.LoadSceneNow(scenes.AddDevelopmentScene("playground"));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    std::optional<std::string> script = Resources::LoadText("demo/playground");
    // Stops the test here, since the script is dereferenced below.
    ASSERT_TRUE(script.has_value());
    InputDriver touches(w);
    touches.Play(*script);

    auto* player = w.scene().Find("Player")->GetComponent<Movement>();
    auto& camera = w.scene().Find("MainCamera")->transform();
    const float cameraStartX = camera.position().x;
    bool sneakZoneCappedTheRun = false;
    // 21 * 50 is 1050 frames, or 21 seconds at 50 frames a second. A run that ended in mid-air
    // would leave a jump or fall without its landing and upset the count below.
    for (int frame = 0; frame < 21 * 50; ++frame)
    {
        w.StepFrames(1);
        // Distance in pixels between the knob and the centre of its base.
        const float drag = (player->stick->screenPosition() - player->stickLimit->screenPosition()).magnitude();
        // Walk speed at a drag of 80 pixels or more is the sign of the cap. One such frame is
        // enough, as the flag is not reset.
        if (player->inSneakZone && player->canMove && drag >= 80 && player->targetSpeed == player->walkSpeed.value())
        {
            sneakZoneCappedTheRun = true;
        }
    }

    std::vector<std::string> actions;
    std::vector<int> states;
    for (const auto& e : w.TraceOf("player"))
    {
        if (e.members.contains("action"))
        {
            actions.push_back(e.members["action"].get<std::string>());
        }
        else
        {
            // An event without an action is read as a movement state, so a new kind of player
            // event with neither member needs a branch of its own.
            states.push_back(e.members["moveState"].get<int>());
        }
    }
    auto has = [](const auto& list, const auto& item)
    { return std::find(list.begin(), list.end(), item) != list.end(); };
    EXPECT_TRUE(has(actions, "fall")) << "walked off the terrace";
    EXPECT_TRUE(has(actions, "jump"));
    EXPECT_TRUE(has(actions, "push"));
    // Two jumps and one fall, for example, call for three landings.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "land"),
              std::count(actions.begin(), actions.end(), "fall") + std::count(actions.begin(), actions.end(), "jump"));
    for (int s : {0, 1, 2, 3})
    {
        EXPECT_TRUE(has(states, s)) << "movement state " << s;
    }
    EXPECT_TRUE(sneakZoneCappedTheRun) << "a full drag inside the sneak zone only walks";
    EXPECT_GT(camera.position().x, cameraStartX + 20) << "the rail camera followed the player";
    for (const LogEntry& e : w.log())
    {
        EXPECT_NE(e.type, LogType::Error) << e.message;
    }
}

TEST(Playground, TheSameDemoTwiceGivesTheSameTraceAndTheSamePoses)
{
    auto run = []
    {
        TestWorld w(TestWorld::Options{.loadGameAssets = true});
        SceneManager& scenes = w.engine().sceneManager();
        // ASSERT macros return void and cannot be used in a lambda that returns a string, hence
        // EXPECT.
        EXPECT_TRUE(scenes.LoadSceneNow(scenes.AddDevelopmentScene("playground")).ok);
        InputDriver touches(w);
        touches.Play(Resources::LoadText("demo/playground").value_or(""));
        std::string record;
        for (int frame = 0; frame < 21 * 50; ++frame)
        {
            w.StepFrames(1);
            for (const char* name : {"Player", "MainCamera"})
            {
                const Transform& t = w.scene().Find(name)->transform();
                // Of the rotation only the quaternion's y component is recorded, so a difference
                // confined to the other components would go unnoticed.
                record += DumpJson(Json{t.position().x, t.position().y, t.position().z, t.rotation().y});
            }
        }
        for (const auto& e : w.TraceOf("player"))
        {
            record += DumpJson(e.members);
        }
        return record;
    };
    const std::string first = run();
    // Two empty records would compare equal and prove nothing.
    EXPECT_FALSE(first.empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both records, which hold 2100
    // poses apiece.
    EXPECT_TRUE(first == run()) << "the two runs differ";
}

} // namespace Wistmoor::Testing
