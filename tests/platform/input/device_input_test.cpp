/*
 * Checks how raw mouse, finger, keyboard and gamepad events become touches, interface commands and
 * a record of the device last used. Direction keys and the pad stick hold a joystick finger on the
 * left half of the screen; jump and push make short touches on the right half. Events are fed to a
 * DeviceInputSource first, then EndOfEvents closes the batch, and the engine frame makes the
 * result readable through Input. The positions used match a screen of 1280 by 720 whose y counts
 * up from the bottom.
 */
#include "platform/input/device_input.h"
#include "platform/input/virtual_gamepad.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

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
    // A move with no button held puts no finger down, so the finger begins at the press below and
    // not at this point.
    source.MouseMove(5, 5);
    source.MouseButton(true, 100, 20);
    Frame(w, source);
    ASSERT_NE(d.Find(0), nullptr);
    EXPECT_EQ(d.Find(0)->phase, TouchPhase::Began);
    // The press came 20 down from the top, which is 720 - 20 = 700 up from the bottom.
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
    // The raw ids 123456789 and 42 become 1 and 2 in order of arrival, leaving 0 to the mouse.
    EXPECT_EQ(d.input().GetTouch(0).fingerId, 1);
    // Finger positions come in as fractions of the screen from its top left: 0.5 * 1280 = 640, and
    // (1 - 0.25) * 720 = 540.
    EXPECT_EQ(d.input().GetTouch(0).position, Vector2(640, 540));
    EXPECT_EQ(d.input().GetTouch(1).fingerId, 2);
    source.Finger(TouchPhase::Ended, 123456789, 0.5f, 0.25f);
    Frame(w, source);
    // The frame before this one reports the lift. After this further frame id 1 must be free for
    // the next finger.
    Frame(w, source);
    source.Finger(TouchPhase::Began, 77, 0.5f, 0.5f);
    Frame(w, source);
    EXPECT_NE(d.Find(1), nullptr) << "a lifted finger's id is handed out again";
}

TEST(DeviceInput, DirectionKeysHoldAJoystickFingerThatLeansTheirWayAsFarAsShiftOrCtrlSay)
{
    enum Gait
    {
        sneak,
        walk,
        run,
    };

    struct Case
    {
        std::vector<std::string> keys;
        // Of length 1 or 0, so a diagonal leans no farther than a single direction does.
        Vector2 direction;
        Gait gait;
        const char* name;
    };

    // When several gait keys are held, sneaking beats running and running beats walking, whatever
    // the order of the presses. Opposite keys give no direction, yet the finger must stay down.
    const Case cases[] = {
        {{"d"}, {1, 0}, walk, "d alone walks right"},
        {{"up"}, {0, 1}, walk, "up alone walks up"},
        {{"w", "a"}, {-0.70710677f, 0.70710677f}, walk, "w and a walk up-left"},
        {{"left shift", "w"}, {0, 1}, run, "shift runs"},
        {{"w", "right shift"}, {0, 1}, run, "shift pressed after the direction runs too"},
        {{"left ctrl", "s"}, {0, -1}, sneak, "ctrl sneaks"},
        {{"c", "s"}, {0, -1}, sneak, "c sneaks"},
        {{"left shift", "left ctrl", "d"}, {1, 0}, sneak, "sneaking wins over running"},
        {{"left", "right"}, {0, 0}, walk, "opposite keys cancel but hold the finger"},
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
        // The finger goes down at the joystick's centre and leans in the next frame, so this first
        // position is the origin for the offset measured below. It is copied because the touches
        // change with each frame.
        Touch began = d.input().GetTouch(0);
        EXPECT_EQ(began.phase, TouchPhase::Began);
        EXPECT_LT(began.position.x, d.input().screenWidth() / 2 - 10);
        EXPECT_EQ(d.input().lastDevice(), InputDevice::Keyboard);
        Frame(w, source);
        // A run is the full radius. For "d" alone the expected offset is walkTilt * stickRadius to
        // the right.
        const float tilt = c.gait == sneak ? source.sneakTilt : (c.gait == walk ? source.walkTilt : 1.0f);
        Vector2 offset = d.input().GetTouch(0).position - began.position;
        EXPECT_NEAR(offset.x, c.direction.x * tilt * source.stickRadius, 1e-3);
        EXPECT_NEAR(offset.y, c.direction.y * tilt * source.stickRadius, 1e-3);
        for (const std::string& k : c.keys)
        {
            source.Key(k, false);
        }
        Frame(w, source);
        EXPECT_EQ(d.input().GetTouch(0).phase, TouchPhase::Ended);
        // The raw key state must be let go too, and not just the finger made from it.
        EXPECT_TRUE(d.input().GetKey(c.keys.front()) == false);
    }
}

TEST(DeviceInput, LettingGoOfShiftWhileWalkingDropsBackToAWalk)
{
    TestWorld w;
    InputDriver d(w);
    DeviceInputSource source(d.input());
    source.Key("d", true);
    source.Key("left shift", true);
    Frame(w, source);
    // The centre of the joystick, taken in the frame where the finger begins. Both later offsets
    // are measured from it, which shows that letting go of shift moves the held finger instead of
    // starting a new one.
    const Vector2 base = d.input().GetTouch(0).position;
    Frame(w, source);
    EXPECT_EQ(d.input().GetTouch(0).position - base, Vector2(source.stickRadius, 0));
    source.Key("left shift", false);
    Frame(w, source);
    EXPECT_EQ(d.input().GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(d.input().GetTouch(0).position - base, Vector2(source.walkTilt * source.stickRadius, 0));
}

TEST(DeviceInput, SpaceTapsAndEPushesTowardTheHeldWayOrTheWayLastWalked)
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
    // A tap lifts where it went down; a push, below, ends a swipe's length away.
    EXPECT_EQ(d.input().GetTouch(0).position, tap.position);
    Frame(w, source);

    // A swipe of its own finger on the right half, from its start to `swipeLength` away.
    auto push = [&](Vector2 expected)
    {
        source.Key("e", true);
        source.Key("e", true, true);
        Frame(w, source);
        const Touch* start = nullptr;
        for (const Touch& t : d.input().touches())
        {
            // The joystick finger may be in the list as well, so the push is found by its Began
            // phase and not by its index.
            start = t.phase == TouchPhase::Began ? &t : start;
        }
        // Inside the lambda a failed ASSERT returns from the lambda alone, and the test goes on
        // with the next push.
        ASSERT_NE(start, nullptr);
        // The id and the start are copied out before the next frame, which changes the touches
        // that the pointer refers to.
        const int finger = start->fingerId;
        const Vector2 from = start->position;
        EXPECT_GT(from.x, d.input().screenWidth() / 2);
        source.Key("e", false);
        Frame(w, source);
        ASSERT_NE(d.Find(finger), nullptr);
        EXPECT_EQ(d.Find(finger)->phase, TouchPhase::Ended);
        EXPECT_EQ(d.Find(finger)->position - from, expected * source.swipeLength);
    };
    {
        SCOPED_TRACE("never walked: to the right");
        push({1, 0});
    }
    source.Key("s", true);
    Frame(w, source);
    // A second frame takes the joystick finger past its Began phase, so that the search in push
    // finds the swipe's finger.
    Frame(w, source);
    {
        SCOPED_TRACE("while s is held: down");
        push({0, -1});
    }
    source.Key("s", false);
    Frame(w, source);
    {
        SCOPED_TRACE("let go: the way last walked");
        // No direction is held any more, so the push falls back on the last one walked, which was
        // down.
        push({0, -1});
    }
}

TEST(DeviceInput, EachKindOfInputNamesItsDeviceButARestingStickDoesNot)
{
    struct Case
    {
        std::function<void(DeviceInputSource&)> act;
        InputDevice device;
        const char* name;
    };

    // Where Keyboard is expected for stick noise or a moving mouse, it means that the event left
    // the last device as it was. The noise has a length of about 0.14, inside the dead zone of
    // 0.2.
    const Case cases[] = {
        {[](DeviceInputSource& s) { s.Key("x", true); }, InputDevice::Keyboard, "any key"},
        {[](DeviceInputSource& s) { s.MouseButton(true, 10, 10); }, InputDevice::Mouse, "a mouse press"},
        {[](DeviceInputSource& s) { s.PadButtonChanged(3, DeviceInputSource::PadButton::Y, true); },
         InputDevice::Gamepad, "a pad button"},
        {[](DeviceInputSource& s) { s.PadStick(3, 0.5f, 0); }, InputDevice::Gamepad, "a tilt past the dead zone"},
        {[](DeviceInputSource& s) { s.PadStick(3, 0.1f, 0.1f); }, InputDevice::Keyboard, "stick noise"},
        {[](DeviceInputSource& s) { s.MouseMove(10, 10); }, InputDevice::Keyboard, "a mouse that only moves"},
        {[](DeviceInputSource& s) { s.Finger(TouchPhase::Began, 7, 0.5f, 0.5f); }, InputDevice::Touch, "a finger"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        InputDriver d(w);
        DeviceInputSource source(d.input());
        // Makes the keyboard the last device before the event under test, so that a change of
        // device can be told from no change.
        source.Key("q", true);
        Frame(w, source);
        c.act(source);
        Frame(w, source);
        EXPECT_EQ(d.input().lastDevice(), c.device);
    }
}

TEST(DeviceInput, ThePadStickLeansTheJoystickByItsTiltPastTheDeadZone)
{
    struct Case
    {
        Vector2 stick;
        Vector2 knob;
        const char* name;
    };

    // The dead zone is 0.2: a tilt of 0.6 is half way through the rest of the travel.
    const Case cases[] = {
        {{0.6f, 0}, {50, 0}, "half tilt right"},
        {{0, -1}, {0, 100}, "full tilt up (SDL's y points down)"},
        {{0.8f, 0.8f}, {70.710678f, -70.710678f}, "past the rim is a full tilt"},
        {{-0.28f, 0}, {-10, 0}, "just past the dead zone"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        InputDriver d(w);
        DeviceInputSource source(d.input());
        // Both axes are off centre, but the length is about 0.18, below the dead zone of 0.2.
        source.PadStick(0, 0.1f, -0.15f);
        Frame(w, source);
        EXPECT_EQ(d.input().touchCount(), 0) << "inside the dead zone the stick is centred";
        source.PadStick(0, c.stick.x, c.stick.y);
        Frame(w, source);
        ASSERT_EQ(d.input().touchCount(), 1);
        const Vector2 base = d.input().GetTouch(0).position;
        // The first frame puts the finger down at the centre; the lean shows from this second one.
        Frame(w, source);
        const Vector2 offset = d.input().GetTouch(0).position - base;
        EXPECT_NEAR(offset.x, c.knob.x, 1e-3);
        EXPECT_NEAR(offset.y, c.knob.y, 1e-3);
        source.PadStick(0, 0.05f, 0);
        Frame(w, source);
        EXPECT_EQ(d.input().GetTouch(0).phase, TouchPhase::Ended) << "back in the dead zone the finger lifts";
    }
}

TEST(DeviceInput, PadButtonsJumpPushAndDriveTheInterface)
{
    using B = DeviceInputSource::PadButton;

    struct Case
    {
        B button;
        // Whether a menu can be navigated. It decides what A means: a tap in play, a Submit
        // command in a menu.
        bool menuUp;
        std::vector<UICommand> commands;
        int taps;
        int swipes;
        const char* name;
    };

    const Case cases[] = {
        {B::A, false, {}, 1, 0, "A jumps in play"},
        {B::A, true, {UICommand::Submit}, 0, 0, "A clicks while a menu is up"},
        {B::X, false, {}, 0, 1, "X pushes"},
        {B::B, false, {UICommand::Back}, 0, 0, "B goes back"},
        {B::Start, false, {UICommand::Pause}, 0, 0, "Start pauses"},
        {B::DpadUp, true, {UICommand::Up}, 0, 0, "d-pad up"},
        {B::DpadRight, true, {UICommand::Right}, 0, 0, "d-pad right"},
        {B::Y, false, {}, 0, 0, "Y does nothing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        InputDriver d(w);
        DeviceInputSource source(d.input());
        d.input().SetInterfaceNavigable(c.menuUp);
        source.PadButtonChanged(1, c.button, true);
        // Press and release arrive in the same batch, and the press must still count: the touch
        // begins in the first step and ends in the second.
        source.PadButtonChanged(1, c.button, false);
        source.EndOfEvents();
        // Read straight after Input's step, before the interface takes the commands.
        d.input().BeginFrame(0);
        EXPECT_EQ(d.input().uiCommandsThisFrame(), c.commands);
        // No joystick is held here, so the touches are just those the button made.
        EXPECT_EQ(d.input().touchCount(), c.taps + c.swipes);
        source.EndOfEvents();
        d.input().BeginFrame(0);
        int ended = 0;
        for (const Touch& t : d.input().touches())
        {
            ended += t.phase == TouchPhase::Ended ? 1 : 0;
            // Taps and swipes stay on the right half for their whole length, clear of the joystick
            // on the left.
            EXPECT_GT(t.position.x, d.input().screenWidth() / 2);
        }
        EXPECT_EQ(ended, c.taps + c.swipes) << "a tap lifts where it went down, a swipe at its far end";
    }
}

TEST(DeviceInput, AVirtualPadPluggedInThroughSdlDrivesTheJoystickAndLetsGoWhenUnplugged)
{
    TestWorld w;
    InputDriver d(w);
    DeviceInputSource source(d.input());
    std::string error;
    // Controllers are switched on before the pad is plugged in, so its arrival comes through the
    // SDL events polled in the first frame.
    ASSERT_TRUE(source.EnableControllers(error)) << error;
    std::unique_ptr<VirtualGamepad> pad = VirtualGamepad::Plug(error);
    ASSERT_NE(pad, nullptr) << error;
    // SDL events are polled first, so that they belong to the batch which EndOfEvents closes
    // inside Frame.
    auto frame = [&]
    {
        source.PollSdlEvents();
        Frame(w, source);
    };
    frame();
    EXPECT_EQ(d.input().touchCount(), 0) << "a pad plugged in does nothing until it is used";

    pad->SetLeftStick(-1, 0);
    frame();
    ASSERT_EQ(d.input().touchCount(), 1);
    EXPECT_EQ(d.input().lastDevice(), InputDevice::Gamepad);
    // The id is kept because other fingers come and go beside the joystick, and the lift has to be
    // checked on this one.
    const int stick = d.input().GetTouch(0).fingerId;
    const Vector2 base = d.input().GetTouch(0).position;
    frame();
    // SDL reports stick axes as 16-bit integers, so the tilt may come back slightly rounded.
    EXPECT_NEAR((d.input().GetTouch(0).position - base).x, -source.stickRadius, 0.01);

    pad->SetButton(DeviceInputSource::PadButton::A, true);
    frame();
    EXPECT_EQ(d.input().touchCount(), 2) << "A taps beside the held joystick";
    pad->SetButton(DeviceInputSource::PadButton::Start, true);
    frame();
    // A is still held from before and adds no command of its own, so Pause stands alone.
    EXPECT_EQ(d.input().uiCommandsThisFrame(), std::vector<UICommand>{UICommand::Pause});

    // Unplugged while tilted: the joystick must not stay held by a pad that is gone.
    pad.reset();
    frame();
    ASSERT_NE(d.Find(stick), nullptr);
    EXPECT_EQ(d.Find(stick)->phase, TouchPhase::Ended);

    // Plugged in again, it drives the joystick as before.
    pad = VirtualGamepad::Plug(error);
    ASSERT_NE(pad, nullptr) << error;
    frame();
    pad->SetLeftStick(0, 1);
    frame();
    // Two frames are needed after the tilt: the finger goes down in the first and leans in the
    // second, which makes its phase Moved.
    frame();
    ASSERT_EQ(d.input().touchCount(), 1);
    EXPECT_EQ(d.input().GetTouch(0).phase, TouchPhase::Moved);
}

} // namespace Wistmoor::Testing
