/*
 * Drives a ColliderChecker through simulated physics frames: a player is placed inside or outside
 * a box, or a ball falls onto it, and the checker's reaction reaches the probe through the event
 * manager. The fixture's constructor starts the manager first, because a checker is handed the
 * manager's object and the event has to be set up before it can answer. The results are read from
 * the number of probe calls and from the checker's own state.
 */
#include "core/shared_variables.h"
#include "level_events_fixture.h"
#include "platform/physics/physics.h"
#include "player/movement.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

namespace
{

/// An event manager with the event "Enter" (cooldown 0.1 s, so that every reaction of a checker shows as a call of
/// the probe), a player that is moved by setting its position, and volumes to watch at z = 5.
struct CheckerFixture : EventsFixture
{
    IntVariable& moveState = w.Asset<IntVariable>("CheckerMoveState");
    Platform::GameObject* player = nullptr;

    CheckerFixture()
    {
        Platform::GameObject& p = w.Create("Player");
        p.tag = "Player";
        p.transform().SetPosition({0, 0, -5});
        auto& body = p.AddComponent<Platform::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        auto& capsule = p.AddComponent<Platform::CapsuleCollider>();
        // Spans y = 0 to 2 for a player standing at height 0, the same as the box, so changing z
        // alone decides whether the two overlap.
        capsule.center = {0, 1, 0};
        capsule.radius = 0.3f;
        capsule.height = 2;
        auto& movement = p.AddComponent<Movement>();
        movement.moveState = &moveState;
        // Only its movement state is read; the test sets it.
        movement.SetEnabled(false);
        player = &p;
        Begin({Event("Enter", myFuncEnum::ExternalFire, 0, 0.1f)});
        // Events are set up 0.3 s after the manager's first frame, so at 0.4 s "Enter" is ready to
        // answer before a test configures its checker.
        RunUntil(0.4f);
    }

    /// A 2 × 2 × 2 box at z = 5 with a checker; `triggerVolume` makes the box itself a trigger.
    ColliderChecker& Volume(bool triggerVolume)
    {
        Platform::GameObject& g = w.Create("Volume");
        g.transform().SetPosition({0, 1, 5});
        g.AddComponent<Platform::BoxCollider>().size = {2, 2, 2};
        g.GetComponent<Platform::BoxCollider>()->isTrigger = triggerVolume;
        return g.AddComponent<ColliderChecker>();
    }

    // Places the player in the box without travelling there. Three frames, 0.06 s, let physics
    // report the overlap and the event respond. An Enter and a Leave take 0.12 s together, longer
    // than the event's 0.1 s cooldown, so a repeat that stays silent is the checker's doing.
    void Enter()
    {
        player->transform().SetPosition({0, 0, 5});
        w.StepFrames(3);
    }

    void Leave()
    {
        player->transform().SetPosition({0, 0, -5});
        w.StepFrames(3);
    }

    /// A ball dropped onto the volume from 3 units above it.
    void DropBall()
    {
        Platform::GameObject& ball = w.Create("Ball");
        ball.tag = "Ball";
        // The ball's underside starts at 3.75 and the box ends at 2, so under earth gravity it
        // lands after about 0.6 s, well within the 1.5 s stepped below.
        ball.transform().SetPosition({0, 4, 5});
        ball.AddComponent<Platform::Rigidbody>();
        ball.AddComponent<Platform::SphereCollider>().radius = 0.25f;
        w.StepSeconds(1.5f);
    }
};

// The motion check holds back states 0 and 1 and lets 2 and 3 through, but it needs a tag to
// match: "None" fires in state 0 although the check is on. "Enemy" fails on the player's tag even
// in state 3.
TEST(ColliderChecker, MovementStateCountsOnlyForTaggedEntriesAndOnlyAboveIgnoreState)
{
    struct Case
    {
        const char* tag;
        int state;
        bool fires;
    };

    for (const Case& c : {Case{"Player", 0, false}, Case{"Player", 1, false}, Case{"Player", 2, true},
                          Case{"Player", 3, true}, Case{"None", 0, true}, Case{"Enemy", 3, false}})
    {
        SCOPED_TRACE(std::string(c.tag) + " state " + std::to_string(c.state));
        // Each case needs a new level: with a delay of 0 the checker is finished after one
        // reaction, and the probe's calls add up.
        CheckerFixture f;
        ColliderChecker& checker = f.Volume(true);
        checker.SetUpColliderChecker("Enter", 0, true, &f.manager->gameObject(), c.tag, true);
        f.moveState.value = c.state;
        f.Enter();
        EXPECT_EQ(f.Fired().size(), c.fires ? 1u : 0u);
        EXPECT_EQ(checker.IsColliding(), c.fires);
    }
}

// With a delay of 1 s the second entry comes about 0.12 s after the first and is ignored; the
// third comes after the delay and counts.
TEST(ColliderChecker, GoesQuietForItsDelayAfterAReactionOrForGoodWithoutOne)
{
    CheckerFixture f;
    ColliderChecker& checker = f.Volume(true);
    checker.SetUpColliderChecker("Enter", 1, true, &f.manager->gameObject());
    f.Enter();
    f.Leave();
    f.Enter();
    EXPECT_EQ(f.Fired().size(), 1u);
    f.Leave();
    f.w.StepSeconds(1);
    f.Enter();
    EXPECT_EQ(f.Fired().size(), 2u);

    // The second reaction went quiet under the old delay of 1 s, so the checker still wakes for
    // the next entry. That third reaction is the first to use 0, and after it even 5 s do not
    // bring the checker back.
    checker.SetDelayTime(0);
    f.Leave();
    f.w.StepSeconds(1.1f);
    f.Enter();
    EXPECT_EQ(f.Fired().size(), 3u);
    f.Leave();
    f.w.StepSeconds(5);
    f.Enter();
    EXPECT_EQ(f.Fired().size(), 3u);
    EXPECT_FALSE(checker.isActive);
}

TEST(ColliderChecker, ReactsOnlyToTheKindOfContactItWasSetUpFor)
{
    struct Case
    {
        bool triggerVolume;
        bool checkerTrigger;
        bool fires;
        const char* name;
    };

    for (const Case& c : {Case{false, false, true, "solid watch, solid hit"},
                          Case{false, true, false, "trigger watch ignores a solid hit"},
                          Case{true, false, false, "solid watch ignores a trigger entry"}})
    {
        SCOPED_TRACE(c.name);
        CheckerFixture f;
        ColliderChecker& checker = f.Volume(c.triggerVolume);
        // Configured after its first frame, so that the checker leaves the box as the case built it.
        f.w.StepFrames(1);
        checker.SetUpColliderChecker("Enter", 0, c.checkerTrigger, &f.manager->gameObject(), "Ball", false);
        f.DropBall();
        EXPECT_EQ(f.Fired().size(), c.fires ? 1u : 0u);
    }
}

// The first call fills each setting with a value the second must replace, and isActive is cleared
// by hand to show that set-up switches it on again. The four-argument form has no parameter for
// the motion check, so the earlier true survives. The player is never passed in: the checker finds
// it itself.
TEST(ColliderChecker, TheAnyObjectSetUpAcceptsEveryTagAndKeepsTheMotionCheckAsItWas)
{
    CheckerFixture f;
    ColliderChecker& checker = f.Volume(true);
    Platform::GameObject& manager = f.manager->gameObject();
    checker.SetUpColliderChecker("Other", 2, false, &manager, "Ball", true);
    checker.isActive = false;
    checker.SetUpColliderChecker("Enter", 0, true, &manager);
    EXPECT_EQ(checker.tagName, "None");
    EXPECT_TRUE(checker.checkMotionState);
    EXPECT_EQ(checker.eventToFire, "Enter");
    EXPECT_EQ(checker.delayTime, 0);
    EXPECT_TRUE(checker.isTrigger);
    EXPECT_TRUE(checker.isActive);
    EXPECT_EQ(checker.parentEventManager.get(), f.manager);
    EXPECT_EQ(checker.player.get(), f.player);
}

TEST(ColliderChecker, NeverConfiguredItStaysInactiveButStillGetsAColliderToWatch)
{
    CheckerFixture f;
    Platform::GameObject& g = f.w.Create("Bare");
    g.transform().SetPosition({0, 1, 5});
    ColliderChecker& checker = g.AddComponent<ColliderChecker>();
    // Set before the first frame, because that is when the missing collider is added and takes
    // over this flag.
    checker.isTrigger = true;
    f.w.StepFrames(1);
    auto* added = g.GetComponent<Platform::Collider>();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isTrigger);

    f.Enter();
    EXPECT_FALSE(checker.IsColliding());
    EXPECT_TRUE(f.Fired().empty());
}

// The reaction is independent of the manager: the contact is noted and the delay of 0 still
// switches the checker off, while the event call has nowhere to go.
TEST(ColliderChecker, WithoutAnEventManagerAReactionStillHappensButFiresNothing)
{
    CheckerFixture f;
    ColliderChecker& checker = f.Volume(true);
    Platform::GameObject& elsewhere = f.w.Create("NoManager");
    checker.SetUpColliderChecker("Enter", 0, true, &elsewhere);
    f.Enter();
    EXPECT_TRUE(checker.IsColliding());
    EXPECT_FALSE(checker.isActive);
    EXPECT_TRUE(f.Fired().empty());
}

TEST(ColliderChecker, AnEventSetUpByTheManagerFiresFromItsChecker)
{
    EventsFixture f;
    Platform::GameObject& player = f.w.Create("Player");
    player.tag = "Player";
    player.transform().SetPosition({0, 0, -5});
    player.AddComponent<Platform::Rigidbody>().isKinematic = true;
    player.AddComponent<Platform::SphereCollider>();
    Platform::GameObject& gate = f.w.Create("Gate");
    gate.transform().SetPosition({0, 0, 5});
    gate.AddComponent<Platform::BoxCollider>().size = {2, 2, 2};
    ThisEventSystem e = f.Event("Gate", myFuncEnum::OnCollisionWithTag);
    e.thisGameObject = &gate;
    e.collisionTag = "Player";
    f.Begin({e});
    f.RunUntil(0.5f);
    // Nothing here marks the box as a trigger; the event's set-up did, through the checker it
    // added.
    EXPECT_TRUE(gate.GetComponent<Platform::BoxCollider>()->isTrigger);

    player.transform().SetPosition({0, 0, 5});
    f.RunUntil(0.6f);
    ASSERT_EQ(f.w.TraceOf("levelEvent").size(), 1u);
    EXPECT_EQ(f.w.TraceOf("levelEvent")[0].members["name"], "Gate");
}

} // namespace

} // namespace Wistmoor::Testing
