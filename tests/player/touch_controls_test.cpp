/*
 * Drives the on-screen controls with simulated fingers and checks what Movement makes of them. A
 * finger on the left half owns the joystick from the moment it lands, and its drag sets direction
 * and target speed. A finger on the right half acts when it lifts, as a jump request or a push
 * depending on the distance. The tests also cover fingers changing over, cancelled touches, sneak
 * zones and the restrictions at a memory orb. Input takes effect only when a frame is stepped, so
 * touch calls and StepFrames alternate.
 */
#include "player_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(TouchControls, TheScreenSplitsAtItsMiddleWithATenPixelBandThatBelongsToNeitherHalf)
{
    struct Case
    {
        float x;
        int finger;
        bool joystick;
        bool jump;
        const char* name;
    };

    // The screen is 1280 pixels wide: the left half ends below 630, the right half begins above 640.
    const Case cases[] = {
        {100, 0, true, false, "far left"},
        {629, 0, true, false, "just left of the band"},
        {630, 0, false, false, "the band's left edge"},
        {640, 0, false, false, "the middle itself"},
        {641, 0, false, true, "just right of the middle"},
        {100, 50, false, false, "a finger id of 50 or more on the left"},
        {1000, 50, false, false, "a finger id of 50 or more on the right"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh player for each row, so no finger or jump request carries over.
        PlayerFixture f;
        f.Begin();
        f.touches.Down(c.finger, c.x, 300);
        f.w.StepFrames(1);
        EXPECT_EQ(f.movement->canMove, c.joystick);
        // With no finger on the joystick, leftTouch holds the noLeftTouch marker.
        EXPECT_EQ(f.movement->leftTouch, c.joystick ? c.finger : Movement::noLeftTouch);
        EXPECT_EQ(f.knob->gameObject().activeSelf(), c.joystick) << "the knob shows under a joystick finger";
        // Lifting where the finger landed makes a tap, and the jump request appears only now, not
        // on landing.
        f.touches.Up(c.finger, c.x, 300);
        f.w.StepFrames(1);
        EXPECT_EQ(f.movement->touchEndedJump, c.jump);
        EXPECT_FALSE(f.movement->canMove);
    }
}

TEST(TouchControls, ASecondLeftFingerTakesTheJoystickOverAndTheFirstNoLongerReleasesIt)
{
    PlayerFixture f;
    f.Begin();
    f.Drag(0, {200, 300}, {60, 0});
    EXPECT_EQ(f.movement->direction, Vector3(1, 0, 0));
    // The 60 pixel drag is within the radius of 100, so the knob sits exactly under the finger.
    EXPECT_EQ(f.knob->screenPosition(), Vector2(260, 300));

    f.touches.Down(1, 400, 200);
    f.w.StepFrames(1);
    EXPECT_EQ(f.movement->leftTouch, 1);
    EXPECT_EQ(f.base->screenPosition(), Vector2(400, 200)) << "the base jumps to the new finger";

    // Finger 0 is lifted after losing the joystick. Release must depend on the owning finger's id,
    // or this would stop the player under finger 1.
    f.touches.Up(0, 260, 300);
    f.w.StepFrames(1);
    EXPECT_TRUE(f.movement->canMove) << "the first finger no longer owns the joystick";
    EXPECT_TRUE(f.movement->touchMoved);

    // 100 pixels up from the new base at (400, 200). Measured from the old base at (200, 300) the
    // direction would be +x instead.
    f.touches.Move(1, 400, 300);
    f.w.StepFrames(1);
    EXPECT_EQ(f.movement->direction, Vector3(0, 0, 1)) << "screen up is world +z";
}

TEST(TouchControls, AnEndedOrCancelledJoystickFingerReleasesTheJoystickButKeepsTheTargetSpeed)
{
    for (TouchPhase lift : {TouchPhase::Ended, TouchPhase::Canceled})
    {
        SCOPED_TRACE(lift == TouchPhase::Ended ? "ended" : "cancelled");
        PlayerFixture f;
        f.Begin();
        f.Drag(3, {300, 300}, {100, 0});
        // Gives the target speed time to catch up with the knob before it is checked.
        f.w.StepFrames(2);
        ASSERT_EQ(f.movement->targetSpeed, PlayerTuning::run);

        // Queued on the input directly so that the phase can be chosen.
        f.touches.input().QueueTouch(3, lift, {400, 300});
        f.w.StepFrames(1);
        EXPECT_EQ(f.movement->leftTouch, Movement::noLeftTouch);
        EXPECT_FALSE(f.movement->canMove);
        EXPECT_FALSE(f.movement->touchMoved);
        EXPECT_EQ(f.movement->direction, Vector3::zero());
        EXPECT_FALSE(f.knob->gameObject().activeSelf());
        EXPECT_FALSE(f.base->gameObject().activeSelf());
        // The target speed stays at run although nothing is held, so it does not tell whether the
        // player is being steered; canMove and direction do.
        EXPECT_EQ(f.movement->targetSpeed, PlayerTuning::run);
    }
}

TEST(TouchControls, ACancelledRightHandTouchNeitherJumpsNorPushes)
{
    PlayerFixture f;
    f.Begin();
    // The first end point would be a tap and the second a 300 pixel swipe, so both outcomes of a
    // normal lift are ruled out. One player serves both rounds, which also shows that a cancelled
    // finger can land again.
    for (Vector2 end : {Vector2(1000, 300), Vector2(1000, 600)})
    {
        f.touches.Down(4, 1000, 300);
        f.w.StepFrames(1);
        f.touches.input().QueueTouch(4, TouchPhase::Canceled, end);
        f.w.StepFrames(1);
        EXPECT_EQ(f.movement->rightTouch, Movement::noRightTouch);
        EXPECT_FALSE(f.movement->touchEndedJump);
        EXPECT_FALSE(f.movement->isPushing);
    }
}

TEST(TouchControls, DraggingBackIntoTheIdleCircleKeepsTheSpeedOutsideASneakZoneAndStopsInside)
{
    struct Case
    {
        bool inZone;
        float fullDrag;
        float drifted;
        const char* name;
    };

    for (const Case c : {Case{false, PlayerTuning::run, PlayerTuning::run, "outside"},
                         Case{true, PlayerTuning::walk, 0, "inside a sneak zone"}})
    {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.Begin();
        // Set by hand, as the fixture has no sneak zone.
        f.movement->inSneakZone = c.inZone;
        // The speed follows the knob as it stood before the finger's latest move, so it settles a frame later.
        f.Drag(0, {300, 300}, {0, 100});
        f.w.StepFrames(1);
        EXPECT_EQ(f.movement->targetSpeed, c.fullDrag);
        // 3 across and 4 up is 5 pixels from the base, a twentieth of the radius.
        f.touches.Move(0, 303, 304);
        f.w.StepFrames(2);
        // Outside, the run speed of 4 survives. Inside, the capped speed of 2 drops to 0.
        EXPECT_EQ(f.movement->targetSpeed, c.drifted);
    }
}

TEST(TouchControls, AtAMemoryOrbRightHandTouchesAreIgnoredAndTheWalkIsAtWalkSpeed)
{
    PlayerFixture f;
    f.atOrb.value = true;
    f.AddInteractable("Crate", {0, 1, 1});
    f.Begin();

    f.Swipe(1, {0, 0});
    // A 300 pixel swipe, which away from an orb would push.
    f.Swipe(1, {0, 300});
    EXPECT_FALSE(f.movement->touchEndedJump) << "no jump";
    EXPECT_FALSE(f.movement->isPushing) << "no push";
    // The contact event is refused as well, although the crate is one unit ahead and within reach.
    f.movement->AttackTriggerAnimation();
    EXPECT_EQ(f.w.scene().Find("Crate")->GetComponent<CountingInteractable>()->interactions, 0);

    // Starts from run so that the drop from 4 to 2 can only come from movePlayer.
    f.movement->targetSpeed = PlayerTuning::run;
    f.movement->movePlayer({0, 0, 1});
    EXPECT_EQ(f.movement->targetSpeed, PlayerTuning::walk);
}

} // namespace Wistmoor::Testing

namespace Wistmoor::Testing
{

TEST(TouchControls, AHeldStickDoesNotWalkAPlayerFrozenAtAMemoryOrbAndWalksAgainOnceReleased)
{
    PlayerFixture f;
    f.Begin();
    f.atOrb.value = true;
    f.Drag(0, {300, 300}, {0, 100});
    f.w.StepFrames(10);
    // Shows that the stick works at the orb before freezing; otherwise standing still later would
    // prove nothing.
    ASSERT_GT(f.player.transform().position().z, 0.1f) << "the stick walks the player";

    f.movement->Frozen(true);
    // Two frames to come to rest before the position is noted.
    f.w.StepFrames(2);
    const Platform::Vector3 held = f.player.transform().position();
    f.w.StepFrames(25);
    // 25 steps of 0.02 s at walk speed would cover about one unit, far more than the 0.05 allowed.
    EXPECT_LT(Platform::Vector3::Distance(f.player.transform().position(), held), 0.05f)
        << "the orb holds the player although the finger is still down";

    f.movement->Frozen(false);
    // The same finger is still down and moves on, without a new press.
    f.touches.Move(0, 300, 420);
    f.w.StepFrames(10);
    EXPECT_GT(f.player.transform().position().z, held.z + 0.1f);
}

} // namespace Wistmoor::Testing
