#include "acceptance_fixture.h"
#include "platform/timeline/timeline.h"
#include "player/movement.h"
#include "story/vannick_go_to_scene.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// The memory of the orb: two seconds, ending in the signal that moves the game on.
const char* const memoryTimeline = R"({ "type": "TimelineAsset", "name": "AcceptanceMemory", "duration": 2,
    "signals": [ { "time": 1.9, "name": "MemoryEnded", "target": "Orb", "call": "MemoryTimeLineEnded" } ] })";

// A player who walks into a memory orb loses the controls, is walked to its centre, watches the memory and arrives in
// the next scene of the build list.
TEST(MemoryOrb, APlayerWalkingIntoAnOrbIsWalkedInWatchesItsTimelineAndTheNextSceneLoads)
{
    AcceptanceWorld a;
    TestWorld& w = a.w();
    ASSERT_TRUE(w.LoadAssets(memoryTimeline)) << (w.assets().errors().empty() ? "" : w.assets().errors().back());
    a.Enter(2);
    w.ClearTrace();
    Movement& movement = *a.Object("Player").GetComponent<Movement>();
    Transform& player = a.Object("Player").transform();
    const Vector3 orb = a.Object("Orb").transform().position();
    TimelinePlayer& memory = *a.Object("Memory").GetComponent<TimelinePlayer>();

    // Straight at the orb at a walk; the finger is lifted during the walk-in, which goes on without it.
    a.touches->Play("stick 0.1 1.8 0 0.6\n");
    auto states = [&]
    {
        std::vector<std::string> seen;
        for (const TraceEntry& e : w.TraceOf("orb"))
        {
            seen.push_back(e.members["state"].get<std::string>());
        }
        return seen;
    };
    ASSERT_TRUE(a.RunUntil([&] { return !states().empty(); }, 3)) << "the orb took the player";
    EXPECT_EQ(states(), std::vector<std::string>{"walkIn"});
    EXPECT_TRUE(movement.moveFrozen);
    EXPECT_FALSE(memory.isPlaying());
    EXPECT_GT(Vector3::Distance(player.position(), orb), 1.5f) << "taken at the sphere's edge";

    ASSERT_TRUE(a.RunUntil([&] { return states().size() >= 2; }, 3)) << "the walk-in reached the centre";
    EXPECT_EQ(states(), (std::vector<std::string>{"walkIn", "timeline"}));
    EXPECT_LE(Vector3::Distance(player.position(), orb), 1.05f) << "walked in to half the radius";
    EXPECT_TRUE(memory.isPlaying());
    EXPECT_FALSE(movement.canMove) << "the finger was lifted during the walk-in";
    const float timelineStart = w.TraceOf("orb")[1].t;

    // The player stays at the centre during the memory. The scene changes within the frame the memory ends in, so the
    // player is watched while its scene is still there.
    const Vector3 watching = player.position();
    float drift = 0;
    ASSERT_TRUE(a.RunUntil(
        [&]
        {
            if (GameObject* stillThere = w.scene().Find("Player"); stillThere != nullptr && w.scene().buildIndex() == 2)
            {
                drift = std::max(drift, Vector3::Distance(stillThere->transform().position(), watching));
            }
            return states().size() >= 3;
        },
        3))
        << "the memory ended";
    EXPECT_EQ(states(), (std::vector<std::string>{"walkIn", "timeline", "next"}));
    EXPECT_NEAR(w.TraceOf("orb")[2].t - timelineStart, 1.9f, 0.021f);
    EXPECT_LT(drift, 0.3f);

    EXPECT_EQ(w.scene().buildIndex(), 3) << "the next scene of the build list";
    EXPECT_NE(w.scene().Find("AfterMarker"), nullptr);
    a.ExpectNoErrors();
}

} // namespace
} // namespace Wistmoor::Testing
