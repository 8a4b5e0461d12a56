/*
 * Checks how queued finger, key and press events turn into the state a frame shows. Events are
 * queued between steps and take effect at the next step, so a test queues, steps one frame and
 * reads. A finger shows one phase per frame, and events that would need two phases at once are
 * spread over following frames. Touches are looked up again after a step, because a finger's entry
 * disappears the frame after it ended.
 */
#include "support/input_driver.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(TouchPhases, AFingerGoesFromBeganThroughStationaryAndMovedToEnded)
{
    TestWorld w;
    InputDriver fingers(w);
    fingers.Down(3, 100, 200);
    w.StepFrames(1);
    ASSERT_NE(fingers.Find(3), nullptr);
    EXPECT_EQ(fingers.Find(3)->phase, TouchPhase::Began);
    EXPECT_TRUE(fingers.input().primaryPressedThisFrame());
    w.StepFrames(1);
    EXPECT_EQ(fingers.Find(3)->phase, TouchPhase::Stationary);
    EXPECT_FALSE(fingers.input().primaryPressedThisFrame());
    fingers.Move(3, 110, 190);
    w.StepFrames(1);
    EXPECT_EQ(fingers.Find(3)->phase, TouchPhase::Moved);
    EXPECT_EQ(fingers.Find(3)->deltaPosition, Vector2(10, -10));
    // The lift carries a new position as well; the frame reports Ended at that position rather
    // than Moved.
    fingers.Up(3, 120, 190);
    w.StepFrames(1);
    EXPECT_EQ(fingers.Find(3)->phase, TouchPhase::Ended);
    EXPECT_EQ(fingers.Find(3)->position, Vector2(120, 190));
    w.StepFrames(1);
    EXPECT_EQ(fingers.input().touchCount(), 0);
}

// The move to 905 is folded into the Began frame, while the lift at 910 waits a frame, so a quick
// tap still shows both its start and its end.
TEST(TouchPhases, AFingerDownAndUpWithinOneFrameShowsBeganThenEnded)
{
    TestWorld w;
    InputDriver fingers(w);
    fingers.Down(0, 900, 300);
    fingers.Move(0, 905, 300);
    fingers.Up(0, 910, 300);
    w.StepFrames(1);
    ASSERT_NE(fingers.Find(0), nullptr);
    EXPECT_EQ(fingers.Find(0)->phase, TouchPhase::Began);
    EXPECT_EQ(fingers.Find(0)->position, Vector2(905, 300));
    w.StepFrames(1);
    ASSERT_NE(fingers.Find(0), nullptr);
    EXPECT_EQ(fingers.Find(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(fingers.Find(0)->position, Vector2(910, 300));
    w.StepFrames(1);
    EXPECT_EQ(fingers.input().touchCount(), 0);
}

// Both touches use finger 1, so the new one is held back a frame; otherwise the end of the first
// would be lost.
TEST(TouchPhases, AFingerLiftedAndPutDownAgainInOneFrameEndsBeforeItBeginsAgain)
{
    TestWorld w;
    InputDriver fingers(w);
    fingers.Down(1, 10, 10);
    w.StepFrames(1);
    fingers.Up(1, 10, 10);
    fingers.Down(1, 50, 50);
    w.StepFrames(1);
    EXPECT_EQ(fingers.Find(1)->phase, TouchPhase::Ended);
    w.StepFrames(1);
    ASSERT_NE(fingers.Find(1), nullptr);
    EXPECT_EQ(fingers.Find(1)->phase, TouchPhase::Began);
    EXPECT_EQ(fingers.Find(1)->position, Vector2(50, 50));
}

TEST(TouchPhases, TouchesKeepTheOrderTheirFingersWentDownAndOutOfRangeIndexesReadEmpty)
{
    TestWorld w;
    InputDriver fingers(w);
    fingers.Down(5, 1, 1);
    fingers.Down(2, 2, 2);
    w.StepFrames(1);
    ASSERT_EQ(fingers.input().touchCount(), 2);
    EXPECT_EQ(fingers.input().GetTouch(0).fingerId, 5);
    EXPECT_EQ(fingers.input().GetTouch(1).fingerId, 2);
    // Fingers 5 and 2 are down, so an id of 0 can only come from an empty touch, not from a
    // neighbouring entry.
    EXPECT_EQ(fingers.input().GetTouch(2).fingerId, 0);
    EXPECT_EQ(fingers.input().GetTouch(-1).fingerId, 0);
}

TEST(TouchPhases, AMoveOrLiftOfAFingerThatIsNotDownIsIgnored)
{
    TestWorld w;
    InputDriver fingers(w);
    fingers.Move(7, 1, 1);
    fingers.Up(8, 1, 1);
    // The second frame would reveal a touch that was merely delayed.
    w.StepFrames(2);
    EXPECT_EQ(fingers.input().touchCount(), 0);
}

TEST(KeysAndPresses, AKeyReadsDownInItsFirstFrameAndHeldUntilReleased)
{
    TestWorld w;
    Input& input = *w.engine().GetSystem<Input>();
    input.QueueKey("escape", true);
    w.StepFrames(1);
    EXPECT_TRUE(input.GetKeyDown("escape"));
    EXPECT_TRUE(input.GetKey("escape"));
    w.StepFrames(1);
    EXPECT_FALSE(input.GetKeyDown("escape"));
    EXPECT_TRUE(input.GetKey("escape"));
    input.QueueKey("escape", false);
    // Queued together with the key's release, the press arrives in the same frame, and is gone
    // from the list one frame later.
    input.QueuePress("StartButton");
    w.StepFrames(1);
    EXPECT_FALSE(input.GetKey("escape"));
    EXPECT_EQ(input.pressesThisFrame(), std::vector<std::string>{"StartButton"});
    w.StepFrames(1);
    EXPECT_TRUE(input.pressesThisFrame().empty());
}

} // namespace Wistmoor::Testing
