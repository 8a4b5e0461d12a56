/*
 * Walks a simulated player into a memory orb and follows VannickGoToScene through its states,
 * which it leaves in the "orb" trace: "walkIn" on contact, "timeline" on arrival, "next" at the
 * end. The orb and the player fixture share one flag, atOrb, which the orb clears at start-up and
 * sets when the walk-in begins. Contact comes from real physics steps, so tests advance frames and
 * then read the trace, the flag and the player's movement.
 */
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/transform.h"
#include "platform/timeline/timeline.h"
#include "player/player_fixture.h"
#include "save/save_point_manager.h"
#include "story/vannick_go_to_scene.h"

#include <gtest/gtest.h>

namespace Wistmoor
{
namespace
{

using Platform::Vector3;

/// A player 1.8 units in front of an orb of radius 2 whose timeline lives on a child; the player's capsule overlaps
/// the orb's sphere from the first physics step.
struct OrbFixture
{
    // Has to stay declared before the orb: members are initialised in this order, and the orb is
    // created in this fixture's world.
    Testing::PlayerFixture p{Vector3(0, 0, 2.2f)};
    Platform::GameObject& orb = p.w.Create("Orb");
    VannickGoToScene* go = nullptr;
    Platform::TimelinePlayer* timeline = nullptr;

    explicit OrbFixture(bool forceSwitch = true, bool withTimeline = true)
    {
        orb.transform().SetPosition({0, 0, 4});
        auto& sphere = orb.AddComponent<Platform::SphereCollider>();
        sphere.radius = 2;
        sphere.isTrigger = true;
        go = &orb.AddComponent<VannickGoToScene>();
        go->forceSwitch = forceSwitch;
        go->timelineThreshold = 0.5f;
        // Points at the player fixture's own flag, so a change made by the orb is visible through
        // p.atOrb.
        go->atOrbTrigger = &p.atOrb;
        if (withTimeline)
        {
            auto& memory = p.w.Asset<Platform::TimelineAsset>("Memory");
            memory.duration = 2;
            timeline = &p.w.Create("Memory", &orb.transform()).AddComponent<Platform::TimelinePlayer>();
            timeline->timeline = &memory;
        }
        // Starts set, so that the orb's clearing of it at start-up can be observed at all.
        p.atOrb.value = true;
        p.Begin();
    }

    std::vector<std::string> States() const
    {
        std::vector<std::string> states;
        for (const auto& e : p.w.TraceOf("orb"))
        {
            states.push_back(e.members["state"].get<std::string>());
        }
        return states;
    }

    float Distance() const { return Vector3::Distance(p.player.transform().position(), orb.transform().position()); }
};

// The switch is off because the player already overlaps the sphere, and a walk-in would set the
// flag again.
TEST(MemoryOrb, ClearsTheSharedFlagOnItsFirstFrame)
{
    OrbFixture f(false);
    EXPECT_FALSE(f.p.atOrb.value);
}

// The timeline must stay silent during the whole approach and start on arrival, when the walking
// input is also zeroed.
TEST(MemoryOrb, WalksThePlayerInAndPlaysTheTimelineWithinRadiusTimesThreshold)
{
    OrbFixture f;
    f.p.w.StepFrames(2);
    ASSERT_EQ(f.States(), std::vector<std::string>{"walkIn"});
    EXPECT_TRUE(f.p.atOrb.value);
    EXPECT_TRUE(f.p.movement->moveFrozen);

    // The limit of 500 frames turns a player who never arrives into a failed assertion instead of
    // an endless loop.
    for (int i = 0; i < 500 && !f.go->destinationReached; ++i)
    {
        EXPECT_FALSE(f.timeline->isPlaying());
        f.p.w.StepFrames(1);
    }
    ASSERT_TRUE(f.go->destinationReached);
    // Radius 2 × threshold 0.5: the walk-in ends on the first step within 1 unit, a step's length inside.
    EXPECT_LE(f.Distance(), 1.0f);
    EXPECT_GT(f.Distance(), 0.85f);
    EXPECT_TRUE(f.timeline->isPlaying());
    EXPECT_EQ(f.p.movement->targetSpeed, 0);
    EXPECT_EQ(f.go->memoryDirection, Vector3::zero());
    EXPECT_EQ(f.States(), (std::vector<std::string>{"walkIn", "timeline"}));

    // Arrived: no further walking steps.
    const Vector3 arrived = f.p.player.transform().position();
    f.p.w.StepFrames(50);
    // Allows a little leftover motion after the stop, but far less than 50 frames of walking would
    // cover.
    EXPECT_LT(Vector3::Distance(f.p.player.transform().position(), arrived), 0.2f);
}

// Same overlap as in the walk-in test, so the switch alone makes the difference.
TEST(MemoryOrb, IgnoresThePlayerWhenForceSwitchIsOff)
{
    OrbFixture f(false);
    f.p.w.StepFrames(20);
    EXPECT_TRUE(f.States().empty());
    EXPECT_FALSE(f.p.atOrb.value);
    EXPECT_FALSE(f.p.movement->moveFrozen);
}

TEST(MemoryOrb, IgnoresNonCapsuleCollidersAndUntaggedObjects)
{
    OrbFixture f;
    f.p.w.StepFrames(1);
    // The real player has already touched the orb, so trace and flag are wiped; whatever appears
    // afterwards would come from the bodies below.
    f.p.w.ClearTrace();
    f.p.atOrb.value = false;

    struct Case
    {
        const char* name;
        const char* tag;
        bool capsule;
    };

    // Each body fails exactly one condition, collider shape or tag, and meets the other.
    const Case cases[] = {{"a box tagged Player", "Player", false}, {"an untagged capsule", "Untagged", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Platform::GameObject& body = f.p.w.Create(c.name);
        body.tag = c.tag;
        body.transform().SetPosition({0, 0.5f, 4});
        // Without gravity the body stays inside the sphere for the frames that are checked.
        body.AddComponent<Platform::Rigidbody>().useGravity = false;
        if (c.capsule)
        {
            body.AddComponent<Platform::CapsuleCollider>();
        }
        else
        {
            body.AddComponent<Platform::BoxCollider>();
        }
        // With Movement present, a rejection cannot be blamed on a missing component.
        body.AddComponent<Movement>();
        f.p.w.StepFrames(3);
        EXPECT_TRUE(f.States().empty());
        EXPECT_FALSE(f.p.atOrb.value);
        f.p.w.scene().Destroy(body);
        // Lets the removal go through before the next body is placed at the same spot.
        f.p.w.StepFrames(1);
    }
}

// With no timeline the player stays frozen after arrival, until MemoryTimeLineEnded is called from
// outside.
TEST(MemoryOrb, WithoutATimelineStopsThePlayerAndWaitsForTheEnd)
{
    OrbFixture f(true, false);
    for (int i = 0; i < 500 && !f.go->destinationReached; ++i)
    {
        f.p.w.StepFrames(1);
    }
    ASSERT_TRUE(f.go->destinationReached);
    EXPECT_EQ(f.States(), std::vector<std::string>{"walkIn"});
    EXPECT_TRUE(f.p.movement->moveFrozen);

    // Set by hand so that the reset done by MemoryTimeLineEnded becomes visible.
    f.p.movement->inSneakZone = true;
    f.go->MemoryTimeLineEnded();
    EXPECT_FALSE(f.go->destinationReached);
    EXPECT_FALSE(f.p.movement->moveFrozen);
    EXPECT_FALSE(f.p.movement->inSneakZone);
    // The next scene's orb clears the flag.
    EXPECT_TRUE(f.p.atOrb.value);
    EXPECT_EQ(f.States(), (std::vector<std::string>{"walkIn", "next"}));
}

TEST(MemoryOrb, SetOrbTriggerClearsTheSharedFlag)
{
    OrbFixture f;
    f.p.atOrb.value = true;
    f.go->SetOrbTrigger();
    EXPECT_FALSE(f.p.atOrb.value);
}

} // namespace
} // namespace Wistmoor
