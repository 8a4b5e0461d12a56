/*
 * Exercises how an enemy that cannot walk comes to notice the player by noise, by sight or at
 * close range, and how its cone light follows. Each test builds a fresh fixture, sets up the
 * shared settings, the player's move state and any walls, then calls Begin and advances the clock
 * with Run or single frames before reading the enemy's state. The checks sit just before and just
 * after the moment a change is due, so the run lengths add up to a timeline and cannot be altered
 * one at a time.
 */
#include "enemy_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Enemies::Enemy;

namespace
{

// A still enemy (speed 0) at the origin facing +z, awake from the first frame.
struct StillEnemy : EnemyFixture
{
    // Not owned here: it points at the enemy the constructor added, so use it only while the
    // fixture lives.
    Enemy* e = nullptr;

    // Speeds and move state are written before the enemy is added, so it cannot pick up other
    // values at creation. The tests use state 0 for idle, 1 for sneaking, 2 for walking and 3 for
    // running.
    explicit StillEnemy(Vector3 playerAt, int state = 0)
    {
        kind.walkSpeed = 0;
        kind.runSpeed = 0;
        moveState.value = state;
        AddPlayer(playerAt);
        e = &AddEnemy("Guard", {0, 0, 0});
    }
};

} // namespace

TEST(EnemyHearing, AnIdleOrSneakingPlayerIsNeverHeardButIsDetectedAtCloseRange)
{
    for (int state : {0, 1})
    {
        SCOPED_TRACE(state);
        // Behind the enemy, out of sight, well within hearing distance.
        StillEnemy f({0, 0, -3}, state);
        f.Begin({f.e});
        // Ten seconds is far past the 4 s in which no sight test runs, so the player stays
        // unnoticed because of position and quietness, not because it is early.
        f.Run(10);
        EXPECT_FALSE(f.e->GetAggro());
        EXPECT_FALSE(f.e->playerHeard());
        f.MovePlayer({0, 0, -1.2f});
        f.Run(0.12f);
        EXPECT_TRUE(f.e->GetAggro());
        EXPECT_FALSE(f.e->playerHeard()) << "close detection skips the noise reaction";
        EXPECT_EQ(f.e->GetLastSighting(), Vector3(0, 0, -1.2f));
    }
}

TEST(EnemyHearing, AWalkingPlayerBehindACornerIsHeardByTheSumOfSquaredSegments)
{
    StillEnemy f({3, 0, 0}, 2);
    f.kind.hearingDistance = 5.5f;
    // A wall between the two from far behind up to z = 1: the path bends round its end.
    f.AddWall({0, 1, -9}, {0.4f, 2, 20});
    // Player and enemy end up 6 units apart on opposite sides of the wall, at x = 3 and x = -3.
    f.MovePlayer({3, 0, 0});
    f.e->transform().SetPosition({-3, 0, 0});
    // Facing -z puts the player 90 degrees off the view direction, so the later aggro can only
    // come from the noise.
    f.e->transform().SetRotation(Quaternion::Euler(0, 180, 0));
    f.Begin({f.e});
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-3, 0, 0}, {3, 0, 0}, path));
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_GT(path.Length(), 5.5f) << "farther than the hearing distance along the path";
    // The measure adds the squares of the path's segments. With a single bend at (0, 1), each half
    // would give 3² + 1² = 10, so 20 in all, under 5.5² = 30.25, although the real length is about
    // 6.3. An unbroken 6-unit line would give 36 and not be heard, so a corner makes the player
    // easier to hear.
    const float measure = f.e->HearingPathLength();
    EXPECT_LT(measure, 5.5f * 5.5f);
    EXPECT_GT(measure, 18.0f);

    f.Run(1.01f);
    EXPECT_TRUE(f.e->playerHeard());
    EXPECT_FALSE(f.e->GetIsActive()) << "the noise reaction holds the enemy";
    EXPECT_FALSE(f.e->GetAggro());
    f.Run(2.0f); // animNoiseHeardTime
    EXPECT_TRUE(f.e->GetAggro());
    EXPECT_TRUE(f.e->GetIsActive());
    EXPECT_TRUE(f.e->playerHeard()) << "the noise-heard state lingers for aggroTime";
    // About 5 s in all: heard by 1 s, aggressive by 3 s once the reaction has played, and the
    // noise-heard state gone 2 s after that.
    f.Run(2.0f);
    EXPECT_FALSE(f.e->playerHeard());
    // The list holds the states in the order they were entered, so an extra or repeated change
    // fails the test as well.
    const std::vector<std::string> states = f.States("Guard");
    EXPECT_EQ(states, (std::vector<std::string>{"dormant", "patrol", "heard", "aggro"}));
}

TEST(EnemyHearing, ARunningPlayerNearByCutsTheLingeringNoiseHeardStateShort)
{
    // Behind the enemy at 4: measure 16, under 25 but not under half of it; at 3 it is 9, under 12.5.
    StillEnemy f({0, 0, -4}, 2);
    f.Begin({f.e});
    f.Run(1.01f);
    ASSERT_TRUE(f.e->playerHeard());
    f.moveState.value = 3;
    f.MovePlayer({0, 0, -3});
    f.Run(1.0f);
    EXPECT_TRUE(f.e->playerHeard()) << "while the reaction plays the behaviour loop is paused";
    // Back to walking before the reaction ends; a player still running at 3 units would end the
    // noise-heard state as soon as the behaviour loop resumed, and the next checks would have
    // nothing to observe.
    f.moveState.value = 2;
    f.Run(1.1f); // the reaction is over: aggressive, the noise-heard state lingers
    ASSERT_TRUE(f.e->GetAggro());
    f.Run(0.3f);
    EXPECT_TRUE(f.e->playerHeard()) << "walking does not cut it short";
    f.moveState.value = 3;
    // Only about 3.5 s have passed, while the state would last until about 5 s by itself, so its
    // end here is due to the running.
    f.Run(0.1f);
    EXPECT_FALSE(f.e->playerHeard());
    EXPECT_FALSE(f.e->IsSequenceRunning("PlayerHeard"));
    EXPECT_TRUE(f.e->GetAggro());
    // No longer held to the heard position: the chase follows the player again on every physics step.
    f.MovePlayer({1, 0, -3.5f});
    f.w.StepFrames(1);
    EXPECT_EQ(f.e->GetLastSighting(), Vector3(1, 0, -3.5f));
}

TEST(EnemySight, ThePlayerIsSeenOnlyInsideTheHalfAngleWithAClearRay)
{
    // The first two players are about 4 and 4.5 units away, so only the angle separates them:
    // atan(2.7 / 3) is 42 degrees and atan(3.3 / 3) is 48.
    struct Case
    {
        Vector3 player;
        bool wall;
        bool seen;
        const char* name;
    };

    const Case cases[] = {
        {{2.7f, 0, 3}, false, true, "inside the half angle (42 degrees)"},
        {{3.3f, 0, 3}, false, false, "outside the half angle (48 degrees)"},
        {{0, 0, 5}, true, false, "behind a wall"},
        {{0, 0, 5}, false, true, "straight ahead"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StillEnemy f(c.player);
        if (c.wall)
        {
            // Halfway to the player at z = 5 and reaching from below the floor to a height of
            // 2.25, so it cuts the ray.
            f.AddWall({0, 1, 2.5f}, {3, 2.5f, 0.3f});
        }
        f.Begin({f.e});
        f.Run(3.95f);
        EXPECT_FALSE(f.e->GetAggro()) << "no sight test in the first 4 s";
        // The player is already in the trigger zone, so the missing aggro comes from the delay and
        // not from range.
        EXPECT_TRUE(f.e->inTriggerZone());
        f.Run(0.1f);
        EXPECT_EQ(f.e->GetAggro(), c.seen);
    }
}

// What a checkpoint asks before it stores the player at a point: would this enemy, as it stands, catch a player
// standing still there? The same cone, ray and reach as the senses, and nothing from a sleeping enemy.
TEST(EnemySight, WouldNoticeAPointAsTheViewTestAndCloseDetectionWould)
{
    struct Case
    {
        Vector3 point;
        bool wall;
        bool asleep;
        bool noticed;
        const char* name;
    };

    const Case cases[] = {
        {{2.7f, 0, 3}, false, false, true, "inside the half angle (42 degrees)"},
        {{3.3f, 0, 3}, false, false, false, "outside the half angle (48 degrees)"},
        {{0, 0, 5}, true, false, false, "behind a wall"},
        {{0, 0, 7.9f}, false, false, true, "straight ahead at the edge of the view distance"},
        {{0, 0, 8.2f}, false, false, false, "straight ahead beyond the view distance"},
        {{0, 0, -1.2f}, false, false, true, "close behind"},
        {{0, 0, 5}, false, true, false, "asleep"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The real player is over 21 units away, so the answer depends on the point asked about
        // alone.
        StillEnemy f({15, 0, -15});
        if (c.wall)
        {
            f.AddWall({0, 1, 2.5f}, {3, 2.5f, 0.3f});
        }
        f.Begin({f.e});
        // Well inside the first 4 s, which shows that WouldNotice answers without waiting for the
        // sight delay.
        f.Run(0.5f);
        if (c.asleep)
        {
            f.e->BehaviourInactive(true);
        }
        EXPECT_EQ(f.e->WouldNotice(c.point), c.noticed);
    }
}

TEST(EnemySight, AnAggroEndsAfterAggroTimeOnlyWhenThePlayerHasLeftTheSphere)
{
    for (bool leaves : {false, true})
    {
        SCOPED_TRACE(leaves ? "the player leaves" : "the player stays");
        StillEnemy f({0, 0, 5});
        f.Begin({f.e});
        f.Run(4.05f);
        ASSERT_TRUE(f.e->GetAggro());
        if (leaves)
        {
            f.MovePlayer({0, 0, -12});
        }
        // Aggro starts at about 4 s and is re-examined about 2 s later: this stops at 5.95 s, and
        // the next run crosses to 6.15 s.
        f.Run(1.9f);
        EXPECT_TRUE(f.e->GetAggro());
        f.Run(0.2f);
        EXPECT_EQ(f.e->GetAggro(), !leaves);
        f.Run(5);
        EXPECT_EQ(f.e->GetAggro(), !leaves) << "re-examined once only";
    }
}

TEST(EnemyConeLight, HiddenWhileThePlayerWalksFadedBackInStepsAndRedWhileAggressive)
{
    StillEnemy f({0, 0, -6}, 0);
    f.kind.hearingDistance = 1; // walking is not heard here
    Light* light = nullptr;
    f.Begin({f.e});
    light = f.e->viewConeLight.get();
    GameObject& cone = light->gameObject();
    f.Run(1.01f);
    EXPECT_TRUE(cone.activeSelf());
    EXPECT_EQ(light->intensity, 3);

    f.moveState.value = 2;
    f.Run(0.1f);
    EXPECT_FALSE(cone.activeSelf()) << "gone at the next behaviour loop";

    f.moveState.value = 1;
    float lastChange = -1;
    std::vector<float> steps;
    // A hidden cone counts as intensity -1, so the frame that shows it again is recorded as a step
    // even if the light's stored value did not change. The frame limit ends the loop if the fade
    // never comes.
    for (int i = 0; i < 30 && steps.size() < 3; ++i)
    {
        const float before = cone.activeSelf() ? light->intensity : -1;
        f.w.StepFrames(1);
        if (cone.activeSelf() && light->intensity != before)
        {
            steps.push_back(light->intensity);
            lastChange = f.w.time().time();
        }
    }
    EXPECT_EQ(steps, (std::vector<float>{1, 2, 3}));
    // Long enough for about six more steps of 0.05 s, so a fade without an upper limit would show.
    f.Run(0.3f);
    EXPECT_EQ(light->intensity, 3) << "the fade stops at the intensity it had at creation";
    (void)lastChange;

    const Color yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    EXPECT_EQ(light->color, yellow);
    f.e->SetAggro(true);
    f.Run(0.1f);
    EXPECT_EQ(light->color, Color(1, 0, 0, 1));
}

TEST(EnemyConeLight, FadeStepsAreOneEveryTwentiethOfASecond)
{
    StillEnemy f({0, 0, -6}, 2);
    f.kind.hearingDistance = 1;
    f.Begin({f.e});
    Light* light = f.e->viewConeLight.get();
    f.Run(1.01f);
    ASSERT_FALSE(light->gameObject().activeSelf());
    f.moveState.value = 0;
    std::vector<float> times;
    float last = 0;
    for (int i = 0; i < 30; ++i)
    {
        f.w.StepFrames(1);
        if (light->gameObject().activeSelf() && light->intensity != last)
        {
            last = light->intensity;
            times.push_back(f.w.time().time());
        }
    }
    ASSERT_EQ(times.size(), 3u);
    // Changes are seen only at frame ends, so a 0.05 s step can appear as 0.04 or 0.06 with frames
    // of 0.02 s; the tolerance is just over one such frame.
    EXPECT_NEAR(times[1] - times[0], 0.05f, 0.021f);
    EXPECT_NEAR(times[2] - times[1], 0.05f, 0.021f);
}

TEST(EnemySenses, WithoutTheMoveStateVariableTheConeIsHiddenAndNothingIsHeardButSightAndTouchWork)
{
    {
        StillEnemy f({0, 0, -3}, 3);
        // Cleared before Begin, so the enemy never has a move state to read. A player running 3
        // units behind would otherwise be heard.
        f.e->playerMoveState = nullptr;
        f.Begin({f.e});
        f.Run(10);
        EXPECT_FALSE(f.e->viewConeLight->gameObject().activeSelf());
        EXPECT_FALSE(f.e->playerHeard());
        EXPECT_FALSE(f.e->GetAggro());
        f.MovePlayer({0, 0, -1});
        f.Run(0.12f);
        EXPECT_TRUE(f.e->GetAggro()) << "close detection";
    }
    {
        StillEnemy f({0, 0, 5}, 3);
        f.e->playerMoveState = nullptr;
        f.Begin({f.e});
        // Just past the 4 s sight delay, with the player straight ahead and in the open.
        f.Run(4.05f);
        EXPECT_TRUE(f.e->GetAggro()) << "sight";
    }
}

} // namespace Wistmoor::Testing
