/*
 * Tests the push from two sides: which objects it reaches, and when a swipe may start one. The
 * reach tests place interactables around the player and call playerAttack directly, then read the
 * interaction counts. The swipe tests go through touch input and follow isPushing and
 * attackCooldown frame by frame, with AttackTriggerAnimation called by hand for the moment of
 * contact. Starting the push and touching objects are thus separate steps, and the swipe's
 * direction is kept between them.
 */
#include "player_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// Zero degrees is straight ahead along +z and positive angles turn toward +x: 90 degrees at
// distance 1 and height 1 gives (1, 1, 0).
Vector3 AtAngle(float degrees, float distance, float height)
{
    float r = degrees * Mathf::Deg2Rad;
    return {std::sin(r) * distance, height, std::cos(r) * distance};
}

} // namespace

TEST(Push, AConeOf91DegreesReachesFortyFiveDegreesEitherSide)
{
    struct Case
    {
        float degrees;
        bool reached;
    };

    // Integer halving: 91 / 2 = 45, not 45.5.
    const Case cases[] = {{0, true}, {44.7f, true}, {-44.7f, true}, {45.3f, false}, {-45.3f, false}, {135, false}};
    PlayerFixture f;
    std::vector<CountingInteractable*> targets;
    for (const Case& c : cases)
    {
        // The boxes are 0.002 wide, which at distance 1 spreads their edges by less than 0.1
        // degrees. That keeps 44.7 and 45.3 on their own sides of the 45 degree limit.
        targets.push_back(&f.AddInteractable("At" + std::to_string(c.degrees), AtAngle(c.degrees, 1, 1)));
    }
    int notified = 0;
    f.movement->attack += [&] { ++notified; };
    f.Begin();
    f.movement->playerAttack({0, 0, 1});
    for (std::size_t i = 0; i < targets.size(); ++i)
    {
        SCOPED_TRACE(cases[i].degrees);
        EXPECT_EQ(targets[i]->interactions, cases[i].reached ? 1 : 0);
    }
    EXPECT_EQ(f.sounds->Count("AttackEvent"), 3) << "once for every object reached";
    EXPECT_EQ(notified, 1) << "one notification after the whole test";
}

TEST(Push, ReachIsMeasuredFromTheNearestPointOfTheBoundsAtChestHeight)
{
    PlayerFixture f;
    // A long crate whose centre is 2.5 units away but whose near face is at 1 unit.
    auto& longCrate = f.AddInteractable("Long", {0, 1, 2.5f}, {1, 1, 3});
    // The near face is at 1.6 - 0.05 = 1.55, just past the reach of 1.5.
    auto& farBox = f.AddInteractable("Far", {0, 1, 1.6f}, {0.1f, 0.1f, 0.1f});
    // Spans heights 1.4 to 1.6 while the test height is 1. Its centre is only about 0.7 from that
    // point, so distance alone would not rule it out.
    auto& overhead = f.AddInteractable("Overhead", {0, 1.5f, 0.5f}, {0.2f, 0.2f, 0.2f});
    auto& low = f.AddInteractable("Low", {0, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f});
    f.Begin();
    f.movement->playerAttack({0, 0, 1});
    EXPECT_EQ(longCrate.interactions, 1);
    EXPECT_EQ(farBox.interactions, 0) << "1.6 away at chest height is beyond a reach of 1.5";
    EXPECT_EQ(overhead.interactions, 0) << "its bounds stay 0.4 above chest height";
    EXPECT_EQ(low.interactions, 0) << "its bounds stay 0.4 below chest height";
}

TEST(Push, ASwipeLungesAtRunSpeedForTheCoolDownCountedInPhysicsSteps)
{
    PlayerFixture f;
    auto& crate = f.AddInteractable("Crate", {0, 1, 1});
    f.Begin();
    f.touches.Down(1, 1000, 300);
    f.w.StepFrames(1);
    // 200 pixels, well over the fixture's swipe distance of 50, on the right half of the screen.
    f.touches.Up(1, 1000, 500);
    f.w.StepFrames(1);
    ASSERT_TRUE(f.movement->isPushing);
    EXPECT_EQ(f.movement->pushDirection, Vector3(0, 0, 1)) << "screen up pushes along world +z";
    // Still the full 10: counting starts with the next physics step.
    EXPECT_EQ(f.movement->attackCooldown, 10);
    EXPECT_EQ(f.Actions(), (std::vector<std::string>{"push"}));

    // One frame of 0.1 s runs five physics steps: the cool-down counts steps, not frames.
    f.w.StepFrames(1, 0.1f);
    EXPECT_EQ(f.movement->attackCooldown, 5);
    EXPECT_EQ(f.movement->targetSpeed, PlayerTuning::run);

    // A long swipe during the cool-down does nothing, not even a jump.
    f.Swipe(2, {0, 200});
    EXPECT_EQ(f.Actions(), (std::vector<std::string>{"push"}));
    EXPECT_FALSE(f.movement->touchEndedJump);

    f.movement->AttackTriggerAnimation();
    EXPECT_EQ(crate.interactions, 1) << "the animation's contact event pushes along the swipe";

    // The ignored swipe took two frames of one step each, bringing 5 down to 3, and these three
    // frames bring it to 0.
    f.w.StepFrames(3);
    EXPECT_EQ(f.movement->attackCooldown, 0);
    EXPECT_TRUE(f.movement->isPushing) << "the step that finds the cool-down over ends the push";
    f.w.StepFrames(1);
    EXPECT_FALSE(f.movement->isPushing);
}

TEST(Push, ALongSwipeWhilePushingIsNotAllowedBecomesAJumpRequest)
{
    struct Case
    {
        bool attacked;
        bool memoryOff;
        bool jump;
        const char* name;
    };

    for (const Case c : {Case{true, false, true, "attacked"}, Case{false, true, false, "memory settings off"}})
    {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.Begin();
        f.movement->SetIsAttacked(c.attacked);
        if (c.memoryOff)
        {
            f.movement->memorySettings(false);
        }
        // Sideways by 300 pixels, long enough to push if pushing were allowed.
        f.Swipe(1, {300, 0});
        EXPECT_FALSE(f.movement->isPushing);
        EXPECT_EQ(f.movement->touchEndedJump, c.jump);
    }
}

} // namespace Wistmoor::Testing
