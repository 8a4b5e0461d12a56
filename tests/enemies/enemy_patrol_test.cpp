/*
 * Checks how an enemy sets itself up, walks its way points, waits at them, sleeps when the player
 * is far off, changes speed and gives up a chase. The tests build a world with EnemyFixture, call
 * Begin to wake the enemy, then step game time and read its index, flags, timers and traced
 * states. Runs stop just before or after known moments: the behaviour loop starts 1 s after the
 * first frame, the first view test comes at 4 s and distance checks are 8 s apart. A player at z =
 * -15 keeps the enemy awake but is out of its sight.
 */
#include "enemy_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Enemies::Enemy;

namespace
{

// Runs until the enemy's way point index changes `count` times (at most `seconds`) and returns the indices taken.
std::vector<int> WatchIndices(EnemyFixture& f, Enemy& e, int count, float seconds)
{
    // The starting index is the first entry, so a count of 4 changes gives five entries, such as
    // 0, 1, 2, 0, 1. Running out of time returns a shorter list.
    std::vector<int> seen{e.GetCurrentWaypoint()};
    for (float t = 0; t < seconds && static_cast<int>(seen.size()) <= count; t += 0.02f)
    {
        // The index is sampled once a frame, so a step that leaves it unchanged, as at the end of
        // a forward and back route, is not recorded.
        f.w.StepFrames(1);
        if (e.GetCurrentWaypoint() != seen.back())
        {
            seen.push_back(e.GetCurrentWaypoint());
        }
    }
    return seen;
}

} // namespace

TEST(EnemyPatrol, PatrolStepsGoInALoopOrForwardAndBackVisitingEachEndTwice)
{
    struct Case
    {
        bool loop;
        std::vector<int> after;
        const char* name;
    };

    // With three points the loop wraps from 2 to 0. Forward and back turns round by spending a
    // step on the same end, hence 2, 2 and 0, 0.
    const Case cases[] = {
        {true, {1, 2, 0, 1, 2, 0}, "loop"},
        {false, {1, 2, 2, 1, 0, 0, 1, 2}, "forward and back"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnemyFixture f;
        f.AddPlayer({0, 0, -15});
        Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
        e.loopWaypointRoutine = c.loop;
        for (int i = 0; i < 3; ++i)
        {
            f.AddWayPoint(e, {static_cast<float>(i * 4), 0, 5});
        }
        f.Begin({&e});
        std::vector<int> order;
        for (std::size_t i = 0; i < c.after.size(); ++i)
        {
            e.UpdatePathRoutine();
            order.push_back(e.GetCurrentWaypoint());
        }
        EXPECT_EQ(order, c.after);
    }
}

TEST(EnemyPatrol, AnAwakeEnemyWalksItsWayPointsInALoopOnTheMesh)
{
    EnemyFixture f;
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {-4, 0, 0});
    f.AddWayPoint(e, {-4, 0, 0});
    f.AddWayPoint(e, {4, 0, 0});
    f.AddWayPoint(e, {0, 0, 6});
    f.Begin({&e});
    // The enemy starts on point 0, so the first change comes with the first loop. The other three
    // need about 8 + 7.2 + 7.2 units, roughly 11 s at speed 2, well inside 40.
    EXPECT_EQ(WatchIndices(f, e, 4, 40), (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(f.States("Guard"), (std::vector<std::string>{"dormant", "patrol"}));
}

TEST(EnemyPatrol, WithWaitsThePatrolLoopsEvenWhenSetToGoForwardAndBack)
{
    EnemyFixture f;
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {-4, 0, 0});
    e.useWaitTime = true;
    e.waitTime = 0.3f;
    e.loopWaypointRoutine = false;
    f.AddWayPoint(e, {-4, 0, 0});
    f.AddWayPoint(e, {4, 0, 0});
    f.AddWayPoint(e, {0, 0, 6});
    f.Begin({&e});
    // The jump from 2 to 0 is the proof: a forward and back walk would read 0, 1, 2, 1, 0 here.
    EXPECT_EQ(WatchIndices(f, e, 4, 40), (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST(EnemyPatrol, WaitsAtAWayPointFollowItsOwnTimeTheGlobalTimeOrNeverEnd)
{
    struct Case
    {
        float ownWait;
        bool useGlobal;
        float globalWait;
        float leavesAfter; // seconds after the first behaviour loop; < 0: never
        const char* name;
    };

    // An own wait of -1 means none is set. AddWayPoint then adds no WayPoint component, so those
    // rows test a bare object as way point.
    const Case cases[] = {
        {2.0f, true, 5.0f, 2.0f, "its own wait wins"},
        {-1, true, 1.0f, 1.0f, "the global wait"},
        {-1, true, 0.0f, 0.0f, "a global wait of 0 goes on at once"},
        {-1, false, 1.0f, -1, "no wait at all: it stays for good"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnemyFixture f;
        f.AddPlayer({0, 0, -15});
        Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
        e.useWaitTime = true;
        e.useGlobalWaitTime = c.useGlobal;
        e.waitTime = c.globalWait;
        f.AddWayPoint(e, {0, 0, 0}, c.ownWait);
        f.AddWayPoint(e, {6, 0, 0});
        f.Begin({&e});
        // The first behaviour loop comes 1 s after the first frame and finds the enemy standing on point 0.
        f.Run(0.98f);
        EXPECT_EQ(e.GetCurrentWaypoint(), 0);
        f.Run(0.02f);
        if (c.leavesAfter < 0)
        {
            f.Run(30);
            EXPECT_EQ(e.GetCurrentWaypoint(), 0);
            EXPECT_LT(e.transform().position().x, 0.5f);
            continue;
        }
        if (c.leavesAfter > 0)
        {
            // Checks a window around the expected moment: for a wait of 2 s, still on point 0 at
            // 1.95 s after the first loop and gone by 2.01 s.
            f.Run(c.leavesAfter - 0.05f);
            EXPECT_EQ(e.GetCurrentWaypoint(), 0);
        }
        f.Run(0.06f);
        EXPECT_EQ(e.GetCurrentWaypoint(), 1);
    }
}

TEST(EnemyPatrol, AWayPointOutOfReachByHeightIsNeverReached)
{
    EnemyFixture f;
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {-4, 0, 0});
    // Above the floor by more than the reach range: the agent stands beneath it, but it never counts as reached.
    f.AddWayPoint(e, {4, 1.2f, 0});
    f.AddWayPoint(e, {-4, 0, 0});
    f.Begin({&e});
    // The walk of 8 units at speed 2 ends about 5 s in, which leaves some 15 s of standing beneath
    // the point.
    f.Run(20);
    EXPECT_NEAR(e.transform().position().x, 4, 0.3f);
    EXPECT_EQ(e.GetCurrentWaypoint(), 0);
}

TEST(EnemyPatrol, NothingHappensInTheFirstSecondAfterTheFirstFrame)
{
    EnemyFixture f;
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.AddWayPoint(e, {6, 0, 0});
    f.Begin({&e});
    EXPECT_FALSE(e.behaviourInactive) << "woken by the distance check at once";
    f.Run(0.96f);
    EXPECT_FALSE(e.getNavMeshAgent()->hasPath());
    EXPECT_LT(e.transform().position().x, 0.01f);
    f.Run(0.1f);
    EXPECT_TRUE(e.getNavMeshAgent()->hasPath());
}

TEST(EnemyPatrol, AnEnemyFarFromThePlayerSleepsAndWakesWithItsFlagsKept)
{
    EnemyFixture f;
    f.kind.walkSpeed = 0;
    f.kind.runSpeed = 0;
    // Makes the sequence begun at 4 s last until 24 s, so it is still running when the sleep at 8
    // s ends it.
    f.kind.aggroTime = 20;
    f.AddPlayer({0, 0, 3});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    e.activationDistance = 20;
    f.Begin({&e});
    // Seen at the first view test (4 s): an aggro starts and waits `aggroTime` to be re-examined.
    f.Run(4.1f);
    ASSERT_TRUE(e.GetAggro());
    ASSERT_TRUE(e.IsSequenceRunning("EnemyAggro"));
    f.MovePlayer({0, 50, 0});
    f.Run(3.8f);
    EXPECT_FALSE(e.behaviourInactive) << "checked only every 8 s";
    f.Run(0.2f); // the check at 8 s
    EXPECT_TRUE(e.behaviourInactive);
    EXPECT_FALSE(e.IsSequenceRunning("EnemyAggro")) << "sleep ends running sequences";
    EXPECT_TRUE(e.GetAggro()) << "but keeps the flags";
    // This timer outlasts the sleep while the sequence does not, so the loop is ready when the
    // enemy wakes.
    EXPECT_TRUE(e.IsTimerPending("BehaviourLoop"));
    f.MovePlayer({0, 0, -5});
    f.Run(7.7f);
    EXPECT_TRUE(e.behaviourInactive);
    f.Run(0.2f); // the check at 16 s
    EXPECT_FALSE(e.behaviourInactive);
    EXPECT_TRUE(e.GetAggro());
    const std::vector<std::string> states = f.States("Guard");
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[states.size() - 2], "dormant");
    // Waking goes back to aggro, not patrol, because the flag survived the sleep.
    EXPECT_EQ(states.back(), "aggro");
}

TEST(EnemyPatrol, AnAccelerationOvershootIsKeptUntilTheNextStateSwitch)
{
    EnemyFixture f;
    f.kind.walkSpeed = 2;
    f.kind.runSpeed = 4.03f;
    f.kind.AccelerationTime = 3; // 0.06 a step
    f.kind.DeAccelerationTime = 5;
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.Begin({&e});
    NavMeshAgent& agent = *e.getNavMeshAgent();
    e.SwitchState(1);
    f.w.StepFrames(40);
    EXPECT_FALSE(e.accelerating());
    // 2.03 / 0.06 is 33.8, so the 34th step ends the acceleration at 4.04, which is 0.01 past the
    // run speed and is not clamped.
    EXPECT_NEAR(agent.speed, 2 + 34 * 0.06f, 1e-3f);
    EXPECT_GT(agent.speed, 4.03f);
    f.w.StepFrames(50);
    EXPECT_NEAR(agent.speed, 2 + 34 * 0.06f, 1e-3f);
    e.SwitchState(0);
    f.w.StepFrames(1);
    // Slowing starts from the overshot 4.04: 5 × 0.02 takes off 0.1 a step, giving 3.94.
    EXPECT_NEAR(agent.speed, 2 + 34 * 0.06f - 0.1f, 1e-3f);
}

TEST(EnemyStates, StoppingIsAtOnceAndAnUnknownStateIsAnErrorThatIsStillStored)
{
    EnemyFixture f;
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.Begin({&e});
    // The speed drops to 0 in the call itself, with no frame needed, unlike the stepwise change to
    // walking or running.
    e.SwitchState(2);
    EXPECT_EQ(e.getNavMeshAgent()->speed, 0);
    EXPECT_FALSE(e.GetIsActive());
    e.SwitchState(7);
    EXPECT_EQ(e.GetState(), 7);
    EXPECT_TRUE(e.accelerating());
    EXPECT_EQ(f.w.CountLog(LogType::Error, "Enemy Error: trying to switch to state that doesn't exist!'"), 1);

    f.kind.canRun = false;
    const float before = e.getNavMeshAgent()->angularSpeed;
    e.SwitchState(1);
    EXPECT_EQ(e.GetState(), 1);
    EXPECT_FALSE(e.accelerating()) << "a kind that cannot run keeps its speed";
    EXPECT_EQ(e.getNavMeshAgent()->angularSpeed, before);
}

TEST(EnemySetUp, AnEnemyWithoutPlayerOrSettingsIsInertAndAMissingMoveStateIsReported)
{
    {
        EnemyFixture f;
        Enemy& e = f.AddEnemy("Lonely", {0, 0, 0});
        f.Begin({&e});
        EXPECT_EQ(
            f.w.CountLog(LogType::Error, "Enemy Lonely disabled: Player not found or scriptable object not attached!"),
            1);
        EXPECT_FALSE(e.GetIsActive());
        EXPECT_FALSE(e.IsTimerPending("BehaviourLoop"));
    }
    {
        EnemyFixture f;
        f.AddPlayer({0, 0, -15});
        Enemy& e = f.AddEnemy("Deaf", {0, 0, 0});
        e.playerMoveState = nullptr;
        f.Begin({&e});
        EXPECT_EQ(f.w.CountLog(LogType::Error, "Enemy hearing and light FOV disabled: Player move state scriptable "
                                               "object not attached"),
                  1);
        EXPECT_TRUE(e.GetHearing());
        EXPECT_FALSE(e.viewConeLight->gameObject().activeSelf());
        // A missing move state is not fatal: the cone is switched off, but the loop is still
        // scheduled.
        EXPECT_TRUE(e.IsTimerPending("BehaviourLoop"));
    }
}

TEST(EnemySetUp, TheTriggerSphereAndConeLightTakeTheKindsViewAndTheWaitsAreTakenOnce)
{
    EnemyFixture f;
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.Begin({&e});
    auto* sphere = e.GetComponent<SphereCollider>();
    EXPECT_TRUE(sphere->isTrigger);
    // 8 is the kind's viewDistance, which sets both the sphere's radius and the light's range; the
    // 90 below is its fieldOfView.
    EXPECT_EQ(sphere->radius, 8);
    EXPECT_EQ(e.viewConeLight->range, 8);
    EXPECT_EQ(e.viewConeLight->spotAngle, 90);
    EXPECT_EQ(e.getNavMeshAgent()->speed, 2);
    const Color yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    EXPECT_EQ(e.viewConeLight->color, yellow);
    for (const char* timer : {"DistanceActivationChecker", "CustomUpdate", "OnTriggerStayLoop", "BehaviourLoop"})
    {
        EXPECT_TRUE(e.IsTimerPending(timer)) << timer;
    }
}

TEST(EnemyPatrol, WaitingAtAWayPointTheEnemyTurnsToItsLookDirectionAndAZeroKeepsItsFacing)
{
    for (float look : {90.0f, 0.0f})
    {
        SCOPED_TRACE(look);
        EnemyFixture f;
        f.AddPlayer({0, 0, -15});
        Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
        // A facing of 30 differs from both 90 and 0, so a look of 0 wrongly taken as a direction
        // would show.
        e.transform().SetRotation(Quaternion::Euler(0, 30, 0));
        e.useWaitTime = true;
        e.rotateAtWaypoints = true;
        f.AddWayPoint(e, {0, 0, 0}, 5, look);
        f.AddWayPoint(e, {6, 0, 0});
        f.Begin({&e});
        // The 5 s wait outlasts this run, so the enemy is still on point 0, with about 0.5 s for
        // the turn since the first loop.
        f.Run(1.5f);
        const float expected = look != 0 ? look : 30.0f;
        EXPECT_NEAR(e.transform().eulerAngles().y, expected, 0.5f);
    }
}

TEST(EnemyChase, AChaseToAHeardPositionEndsThereAndWithoutWayPointsTheEnemyStaysRunning)
{
    EnemyFixture f;
    f.kind.aggroTime = 4;
    // With this value the player, 4 away and within the hearing distance of 5, is heard although
    // behind the enemy's back.
    f.moveState.value = 2;
    f.AddPlayer({0, 0, -4});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.Begin({&e});
    f.Run(1.01f);
    ASSERT_TRUE(e.playerHeard());
    // The player stops and slips away; the enemy still heads for where it heard them.
    f.moveState.value = 0;
    f.MovePlayer({15, 0, -15});
    // Stops at about 3 s, before the aggroTime of 4 has passed; the next run goes on to about 6 s,
    // after the aggro is re-examined near 5 s.
    f.Run(2.0f);
    ASSERT_TRUE(e.GetAggro());
    EXPECT_EQ(e.GetLastSighting(), Vector3(0, 0, -4));
    f.Run(3.0f);
    EXPECT_FALSE(e.GetAggro()) << "the heard position is reached and the player is not there";
    EXPECT_LT((e.transform().position() - Vector3(0, 0, -4)).magnitude(), 1.1f);
    EXPECT_EQ(e.GetState(), 1) << "no way points: no switch back to walking";
    f.Run(3.0f);
    EXPECT_LT((e.transform().position() - Vector3(0, 0, -4)).magnitude(), 1.1f);
    const std::vector<std::string> states = f.States("Guard");
    EXPECT_EQ(states, (std::vector<std::string>{"dormant", "patrol", "heard", "aggro", "patrol"}));
}

} // namespace Wistmoor::Testing
