/*
 * Covers leaving the ground and landing again, by a tap, by a tap made in mid-air and by walking
 * off a ledge. Each test sets up the fixture's player, sends touches and steps the world until a
 * condition holds, then checks the movement flags, the collider's material and the exact list of
 * recorded actions. A jump request outlives the tap and is cleared by the landing, which is why
 * flags are checked both before and after it.
 */
#include "player_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// Steps until `done` holds or `limit` frames have passed; returns the frames run.
template <class Done>
int StepUntil(PlayerFixture& f, Done done, int limit = 300)
{
    int frames = 0;
    while (!done() && frames < limit)
    {
        f.w.StepFrames(1);
        ++frames;
    }
    return frames;
}

} // namespace

TEST(JumpAndFall, ATapJumpsStraightUpWithoutFrictionAndTheLandingEndsTheRequest)
{
    PlayerFixture f;
    f.Begin();
    // Lets the player settle on the floor, so that `start` is the resting height.
    f.w.StepFrames(5);
    const Vector3 start = f.player.transform().position();

    // A swipe of zero length is a tap, which jumps without a direction.
    f.Swipe(1, {0, 0});
    EXPECT_TRUE(f.movement->touchEndedJump);
    f.w.StepFrames(1);
    ASSERT_TRUE(f.movement->isJumping) << "the next physics step jumps";
    EXPECT_TRUE(f.movement->touchEndedJump) << "the request stays until landing";
    EXPECT_EQ(f.movement->_collider->material.get(), f.movement->_jumpMaterial.get());
    EXPECT_EQ(f.movement->_jumpMaterial->name(), "Jump_Material");
    EXPECT_EQ(f.movement->_jumpMaterial->dynamicFriction, 0);
    EXPECT_EQ(f.sounds->Count("JumpEvent"), 1);

    // A tap while airborne changes nothing: the landing cancels it with the first one.
    f.w.StepFrames(5);
    EXPECT_GT(f.player.transform().position().y, start.y + 0.2f);
    f.Swipe(1, {0, 0});
    StepUntil(f, [&] { return !f.movement->isJumping; });
    // Extra frames after the landing give a wrongly kept second request time to start another
    // jump, which would then appear in the actions.
    f.w.StepFrames(10);

    EXPECT_FALSE(f.movement->isJumping);
    EXPECT_FALSE(f.movement->touchEndedJump);
    EXPECT_EQ(f.movement->_collider->material.get(), nullptr);
    EXPECT_EQ(f.Actions(), (std::vector<std::string>{"jump", "land"}));
    Vector3 end = f.player.transform().position();
    EXPECT_NEAR(end.x, start.x, 1e-3f) << "with the joystick released the jump goes straight up";
    EXPECT_NEAR(end.z, start.z, 1e-3f);
}

TEST(JumpAndFall, ATapWithNoGroundUnderTheFeetStaysPendingUntilTheFirstStepThatFindsGround)
{
    PlayerFixture f({0, 2, 0});
    f.Begin();
    f.Swipe(1, {0, 0});
    ASSERT_TRUE(f.movement->touchEndedJump);
    EXPECT_FALSE(f.movement->isJumping) << "falling without a jump is not airborne in the jump's sense";

    // Negative means not recorded yet. It would also satisfy the upper bound below, so the
    // assertion that a jump took place has to come first.
    float heightAtJump = -1;
    StepUntil(f,
              [&]
              {
                  if (f.movement->isJumping && heightAtJump < 0)
                  {
                      heightAtJump = f.player.transform().position().y;
                  }
                  return f.movement->isJumping;
              });
    ASSERT_TRUE(f.movement->isJumping) << "the pending request jumped once ground came within reach";
    EXPECT_LT(heightAtJump, 0.4f);
    EXPECT_EQ(f.Actions(), (std::vector<std::string>{"jump"}));
}

TEST(JumpAndFall, WalkingOffALedgeFallsWithoutTheJumpMaterialAndLandsBelow)
{
    PlayerFixture f({0, 0, 0}, false);
    // Upper spans x from -10 to 1 with its top at y = 0; Lower starts at x = 0 with its top at y =
    // -2. The ledge is thus at x = 1 with a drop of 2, and the final checks on x and y show that
    // the player passed it and came down.
    f.AddFloor({-4.5f, -0.5f, 0}, {11, 1, 10}, "Upper");
    f.AddFloor({10, -2.5f, 0}, {20, 1, 10}, "Lower");
    f.Begin();
    f.Drag(0, {300, 300}, {100, 0});

    bool sawJumpMaterial = false;
    StepUntil(f,
              [&]
              {
                  // The condition doubles as a probe run on every frame, since a jump material set
                  // only briefly would be missed by a check at the end.
                  sawJumpMaterial = sawJumpMaterial || f.movement->_collider->material.get() != nullptr;
                  return f.Actions().size() >= 2;
              });
    EXPECT_EQ(f.Actions(), (std::vector<std::string>{"fall", "land"}));
    EXPECT_FALSE(sawJumpMaterial);
    EXPECT_EQ(f.sounds->Count("MiniJumpEvent"), 1);
    EXPECT_FALSE(f.movement->isJumping);
    EXPECT_LT(f.player.transform().position().y, -1.5f);
    EXPECT_GT(f.player.transform().position().x, 1);
}

} // namespace Wistmoor::Testing
