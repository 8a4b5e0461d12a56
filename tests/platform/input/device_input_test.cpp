#include "platform/input/device_input.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// One window frame: the events already fed, then the source's per-frame step, then the engine frame.
void Frame(TestWorld& w, DeviceInputSource& source)
{
    source.EndOfEvents();
    w.StepFrames(1);
}

} // namespace

TEST(DeviceInput, TheMouseIsFingerZeroWithYFlippedToCountFromTheBottom)
{
    TestWorld w;
    InputDriver d(w);
    DeviceInputSource source(d.input());
    source.MouseMove(5, 5);
    source.MouseButton(true, 100, 20);
    Frame(w, source);
    ASSERT_NE(d.Find(0), nullptr);
    EXPECT_EQ(d.Find(0)->phase, TouchPhase::Began);
    EXPECT_EQ(d.Find(0)->position, Vector2(100, 700));
    EXPECT_TRUE(d.input().primaryPressedThisFrame());
    source.MouseMove(130, 20);
    Frame(w, source);
    EXPECT_EQ(d.Find(0)->phase, TouchPhase::Moved);
    source.MouseButton(false, 130, 20);
    Frame(w, source);
    EXPECT_EQ(d.Find(0)->phase, TouchPhase::Ended);
}

TEST(DeviceInput, RealFingersGetSmallIdsBesideTheMouseAndScaleToTheScreen)
{
    TestWorld w;
    InputDriver d(w);
    DeviceInputSource source(d.input());
    source.Finger(TouchPhase::Began, 123456789, 0.5f, 0.25f);
    source.Finger(TouchPhase::Began, 42, 0.1f, 0.9f);
    Frame(w, source);
    ASSERT_EQ(d.input().touchCount(), 2);
    EXPECT_EQ(d.input().GetTouch(0).fingerId, 1);
    EXPECT_EQ(d.input().GetTouch(0).position, Vector2(640, 540));
    EXPECT_EQ(d.input().GetTouch(1).fingerId, 2);
    source.Finger(TouchPhase::Ended, 123456789, 0.5f, 0.25f);
    Frame(w, source);
    Frame(w, source);
    source.Finger(TouchPhase::Began, 77, 0.5f, 0.5f);
    Frame(w, source);
    EXPECT_NE(d.Find(1), nullptr) << "a lifted finger's id is handed out again";
}

TEST(DeviceInput, DirectionKeysHoldAJoystickFingerOnTheLeftThatLeansTheirWay)
{
    struct Case
    {
        std::vector<std::string> keys;
        Vector2 direction;
        const char* name;
    };

    const Case cases[] = {
        {{"d"}, {1, 0}, "d leans right"},
        {{"up"}, {0, 1}, "up leans up"},
        {{"w", "a"}, {-0.70710677f, 0.70710677f}, "w and a lean up-left"},
        {{"left", "right"}, {0, 0}, "opposite keys cancel but hold the finger"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        InputDriver d(w);
        DeviceInputSource source(d.input());
        for (const std::string& k : c.keys)
        {
            source.Key(k, true);
        }
        Frame(w, source);
        ASSERT_EQ(d.input().touchCount(), 1);
        Touch began = d.input().GetTouch(0);
        EXPECT_EQ(began.phase, TouchPhase::Began);
        EXPECT_LT(began.position.x, d.input().screenWidth() / 2 - 10);
        Frame(w, source);
        Touch held = d.input().GetTouch(0);
        Vector2 offset = held.position - began.position;
        EXPECT_NEAR(offset.x, c.direction.x * source.stickRadius, 1e-3);
        EXPECT_NEAR(offset.y, c.direction.y * source.stickRadius, 1e-3);
        for (const std::string& k : c.keys)
        {
            source.Key(k, false);
        }
        Frame(w, source);
        EXPECT_EQ(d.input().GetTouch(0).phase, TouchPhase::Ended);
        EXPECT_TRUE(d.input().GetKey(c.keys.front()) == false);
    }
}

TEST(DeviceInput, SpaceTapsAndShiftArrowSwipesOnTheRightHalf)
{
    TestWorld w;
    InputDriver d(w);
    DeviceInputSource source(d.input());
    source.Key("space", true);
    Frame(w, source);
    ASSERT_EQ(d.input().touchCount(), 1);
    Touch tap = d.input().GetTouch(0);
    EXPECT_EQ(tap.phase, TouchPhase::Began);
    EXPECT_GT(tap.position.x, d.input().screenWidth() / 2);
    source.Key("space", false);
    Frame(w, source);
    EXPECT_EQ(d.input().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(d.input().GetTouch(0).position, tap.position);

    source.Key("left shift", true);
    source.Key("left", true);
    source.Key("left", true, true);
    Frame(w, source);
    ASSERT_EQ(d.input().touchCount(), 1);
    Touch start = d.input().GetTouch(0);
    EXPECT_EQ(start.phase, TouchPhase::Began);
    Frame(w, source);
    Touch end = d.input().GetTouch(0);
    EXPECT_EQ(end.phase, TouchPhase::Ended);
    EXPECT_EQ(end.position - start.position, Vector2(-source.swipeLength, 0));
    source.Key("left", false);
    source.Key("left shift", false);
    Frame(w, source);
    EXPECT_EQ(d.input().touchCount(), 0) << "a shifted arrow swipes without holding the joystick";
}

} // namespace Wistmoor::Testing
