/*
 * Drives a menu's focus and shortcuts through the platform's input queue and checks which element
 * is focused and which buttons were clicked. The fixture loads the menu and hooks a recorder onto
 * its buttons; a test then queues devices and commands on the input system and steps the world,
 * and only after that step does it read the focus from the UI system. The last test goes one layer
 * lower and feeds raw pad buttons through a device source, so that the mapping from pad to command
 * is covered as well. The order is the same throughout: queue, step a frame, then look.
 */
#include "platform/input/device_input.h"
#include "platform/input/input.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// A 1280 × 720 menu: a column Top, Middle, (Faded: its group is transparent), Volume (a slider 0..10 at 5), Back;
/// beside Middle an invisible button on the left and MiddleRight on the right; a pause button in the top right and a
/// button above the screen. Every click is recorded by the button's name.
class Navigation : public ::testing::Test
{
protected:
    // Besides the framework's own call before each test, the direction test calls this once per
    // case to load the menu anew.
    void SetUp() override
    {
        // Positions count from the middle of the screen with y upward, so the visible range is
        // ±640 by ±360. Above has its lower edge at 500 - 30 = 470 and is wholly off the screen,
        // while Pause reaches only to x = 600 and y = 340 and is wholly on it. Invisible is hidden
        // by its own image's zero alpha and Faded by its parent group's, so both ways of being
        // unseen are covered.
        const auto loaded = w.LoadScene(R"({ "objects": [
            { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
                { "name": "Top", "components": [ { "type": "RectTransform", "anchoredPosition": [0, 200],
                    "sizeDelta": [200, 60] }, { "type": "Image" }, { "type": "Button" } ] },
                { "name": "Middle", "components": [ { "type": "RectTransform", "anchoredPosition": [0, 100],
                    "sizeDelta": [200, 60] }, { "type": "Image" }, { "type": "Button" } ] },
                { "name": "MiddleRight", "components": [ { "type": "RectTransform", "anchoredPosition": [300, 100],
                    "sizeDelta": [200, 60] }, { "type": "Image" }, { "type": "Button" } ] },
                { "name": "Invisible", "components": [ { "type": "RectTransform", "anchoredPosition": [-300, 100],
                    "sizeDelta": [200, 60] }, { "type": "Image", "color": [1, 1, 1, 0] }, { "type": "Button" } ] },
                { "name": "FadedPanel", "components": [ { "type": "RectTransform" },
                    { "type": "CanvasGroup", "alpha": 0 } ], "children": [
                    { "name": "Faded", "components": [ { "type": "RectTransform", "anchoredPosition": [0, 0],
                        "sizeDelta": [200, 60] }, { "type": "Image" }, { "type": "Button" } ] } ] },
                { "name": "Volume", "components": [ { "type": "RectTransform", "anchoredPosition": [0, -100],
                    "sizeDelta": [200, 20] }, { "type": "Slider", "minValue": 0, "maxValue": 10, "value": 5 } ] },
                { "name": "Back", "components": [ { "type": "RectTransform", "anchoredPosition": [0, -200],
                    "sizeDelta": [200, 60] }, { "type": "Image" }, { "type": "Button", "shortcut": "back" } ] },
                { "name": "Pause", "components": [ { "type": "RectTransform", "anchoredPosition": [560, 300],
                    "sizeDelta": [80, 80] }, { "type": "Image" }, { "type": "Button", "shortcut": "pause" } ] },
                { "name": "Above", "components": [ { "type": "RectTransform", "anchoredPosition": [0, 500],
                    "sizeDelta": [200, 60] }, { "type": "Image" }, { "type": "Button" } ] } ] } ] })");
        ASSERT_TRUE(loaded.ok) << loaded.error;
        for (Button* b : w.scene().FindObjectsOfType<Button>())
        {
            // The name is captured by value, so the record does not depend on the button still
            // existing; `this` ties the listener to the fixture that holds the list.
            b->AddListener([this, name = b->name()] { clicks.push_back(name); });
        }
    }

    Input& input() { return *w.engine().GetSystem<Input>(); }

    UISystem& ui() { return *w.engine().GetSystem<UISystem>(); }

    // The placeholder text lets a test compare the absence of focus like any other name, so no
    // scene object here may bear it.
    std::string Focused() { return ui().focused() != nullptr ? ui().focused()->name() : "(none)"; }

    /// The pad became the last device; the focus shows on the first element.
    void UsePad()
    {
        input().QueueDevice(InputDevice::Gamepad);
        w.StepFrames(1);
    }

    // Each command gets a frame of its own, so the next one starts from the focus its predecessor
    // left. Queued together, they would not test a path of single moves.
    void Run(const std::vector<UICommand>& commands)
    {
        for (UICommand c : commands)
        {
            input().QueueUICommand(c);
            w.StepFrames(1);
        }
    }

    TestWorld w;
    std::vector<std::string> clicks;
};

} // namespace

// Walks through the devices in turn: none, pad, mouse, keyboard. The focus and
// interfaceNavigable() must change together, and taking up the mouse must hide a focus that was
// already showing.
TEST_F(Navigation, TheFocusShowsOnTheFirstShownElementOnlyWhileKeysOrAPadDriveTheInterface)
{
    w.StepFrames(1);
    EXPECT_EQ(Focused(), "(none)") << "a touch player sees no focus";
    EXPECT_FALSE(input().interfaceNavigable());
    UsePad();
    EXPECT_EQ(Focused(), "Top") << "the pause button and the one above the screen are passed by";
    EXPECT_TRUE(input().interfaceNavigable());
    input().QueueDevice(InputDevice::Mouse);
    w.StepFrames(1);
    EXPECT_EQ(Focused(), "(none)");
    EXPECT_FALSE(input().interfaceNavigable());
    input().QueueDevice(InputDevice::Keyboard);
    // Queued in the same frame as the switch to the keyboard. If the command moved the focus as
    // well as revealing it, the result would be Middle instead of Top.
    input().QueueUICommand(UICommand::Down);
    w.StepFrames(1);
    EXPECT_EQ(Focused(), "Top") << "the command that makes the focus appear only shows it";
}

TEST_F(Navigation, DirectionsMoveToTheNearestShownElementThatWay)
{
    using C = UICommand;

    // `commands` run after the pad has put the focus on Top; `focus` is the name expected at the
    // end of the path.
    struct Case
    {
        std::vector<UICommand> commands;
        const char* focus;
        const char* name;
    };

    // In the last case the centres lie close in distance: from MiddleRight at (300, 100), Top is
    // about 316 units away and Pause about 328. Moving either one, or MiddleRight, can change
    // which of them is nearest.
    const Case cases[] = {
        {{C::Down}, "Middle", "down the column"},
        {{C::Down, C::Down}, "Volume", "past the faded button"},
        {{C::Down, C::Down, C::Down}, "Back", "on to the back button"},
        {{C::Down, C::Right}, "MiddleRight", "along a row"},
        {{C::Down, C::Left}, "Middle", "the invisible button is passed by: nothing that way"},
        {{C::Up}, "Top", "nothing above the top: the focus stays"},
        {{C::Down, C::Right, C::Up}, "Top", "up from the row's end, not to the pause button"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        clicks.clear();
        // Loads the menu again so that the case starts from Top and not from wherever the previous
        // path ended.
        SetUp();
        UsePad();
        Run(c.commands);
        EXPECT_EQ(Focused(), c.focus);
        // Moving the focus must never click what it passes over or lands on.
        EXPECT_TRUE(clicks.empty());
    }
}

TEST_F(Navigation, SubmitClicksTheFocusedElementAndLeftRightStepAFocusedSlider)
{
    UsePad();
    Run({UICommand::Down, UICommand::Submit});
    EXPECT_EQ(clicks, std::vector<std::string>{"Middle"});
    // Down goes from Middle past the faded button to the slider. Right then changes the value from
    // 5 to 6 and leaves the focus where it is.
    Run({UICommand::Down, UICommand::Right});
    Slider& volume = *w.scene().Find("Volume")->GetComponent<Slider>();
    EXPECT_EQ(Focused(), "Volume");
    EXPECT_FLOAT_EQ(volume.value(), 6);
    // Two steps down from 6 give 4, so a step is one unit in either direction on this 0 to 10
    // slider.
    Run({UICommand::Left, UICommand::Left});
    EXPECT_FLOAT_EQ(volume.value(), 4);

    // The focused element's panel closes: the first shown element takes the focus.
    w.scene().Find("Volume")->SetActive(false);
    // The focus is read after a frame, which gives the interface the chance to notice that its
    // element is gone.
    w.StepFrames(1);
    EXPECT_EQ(Focused(), "Top");
}

TEST_F(Navigation, BackAndPauseClickTheirShownButtonAndPauseGoesBackWhereNothingPauses)
{
    // Shortcuts need no focus: a touch player with a pad's Start or the Escape key pauses too.
    Run({UICommand::Pause});
    EXPECT_EQ(clicks, std::vector<std::string>{"Pause"});
    w.scene().Find("Pause")->SetActive(false);
    // With the pause button hidden, Pause falls back to the back button, and Back clicks it in its
    // own right; hence two more entries named Back.
    Run({UICommand::Pause, UICommand::Back});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Pause", "Back", "Back"}));
    w.scene().Find("Back")->SetActive(false);
    // With both buttons hidden neither command has a target, so the count stays at the three
    // clicks already recorded.
    Run({UICommand::Pause, UICommand::Back});
    EXPECT_EQ(clicks.size(), 3u);

    ASSERT_TRUE(w.LoadScene(R"({ "objects": [ { "name": "Typo", "components": [ { "type": "RectTransform" },
        { "type": "Button", "shortcut": "pasue" } ] } ] })")
                    .ok);
    // A misspelt shortcut does not fail the load. It is reported once, with the button's name and
    // the wrong word.
    EXPECT_EQ(w.CountLog(LogType::Warning, "Button 'Typo': shortcut 'pasue' is not a command"), 1);
}

TEST_F(Navigation, APadsDpadAndAWalkTheMenuAndAJumpsWhenNoMenuIsShown)
{
    // The source writes into the same input system that the world steps, so its events reach the
    // menu without the queue calls used above.
    DeviceInputSource pad(input());
    auto press = [&](DeviceInputSource::PadButton b)
    {
        // Press and release arrive before the same EndOfEvents(), as in a very quick tap; the
        // command must still come through.
        pad.PadButtonChanged(0, b, true);
        pad.PadButtonChanged(0, b, false);
        pad.EndOfEvents();
        w.StepFrames(1);
    };
    // The first press only reveals the focus on Top. The next two move it to Middle and then to
    // MiddleRight, which is what A clicks.
    press(DeviceInputSource::PadButton::DpadDown);
    EXPECT_EQ(Focused(), "Top");
    press(DeviceInputSource::PadButton::DpadDown);
    press(DeviceInputSource::PadButton::DpadRight);
    press(DeviceInputSource::PadButton::A);
    EXPECT_EQ(clicks, std::vector<std::string>{"MiddleRight"});
    EXPECT_EQ(input().touchCount(), 0) << "A in a menu is no tap for the game";

    w.scene().Find("Canvas")->SetActive(false);
    // This frame lets the interface register that the menu is gone before A is pressed, since the
    // meaning of A depends on it.
    w.StepFrames(1);
    press(DeviceInputSource::PadButton::A);
    ASSERT_EQ(input().touchCount(), 1) << "with no menu shown A taps, and the child jumps";
    EXPECT_EQ(clicks.size(), 1u);
}

} // namespace Wistmoor::Testing
