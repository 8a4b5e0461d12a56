/*
 * Checks that keys, pad buttons and stick tilts end in the same player states and actions as
 * touches do. Events go into a device source that feeds the fixture's input; each frame closes the
 * batch of events and then steps the world, and the tests read the movement state, position and
 * recorded actions afterwards. Every case builds its own player, so a key held in one case cannot
 * leak into the next.
 */
#include "platform/input/device_input.h"
#include "player_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// The player of the fixture, driven through the window's keyboard and pad mapping.
struct DeviceControls
{
    // Must stay above `source`: members are built in the order of declaration, and the source is
    // initialised from this fixture's input.
    PlayerFixture f;
    DeviceInputSource source{f.touches.input()};

    DeviceControls() { f.Begin(); }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The batch is closed before the step, so that the step sees the events fed since the
            // last frame. A held key is sent only once and stays held across these frames.
            source.EndOfEvents();
            f.w.StepFrames(1);
        }
    }
};

} // namespace

TEST(DeviceControls, KeysAndThePadsTiltSneakWalkAndRunAsTheJoystickWould)
{
    // `state` is the movement state expected once the speed has settled: 1 sneaks, 2 walks, 3
    // runs.
    struct Case
    {
        std::function<void(DeviceInputSource&)> hold;
        bool inSneakZone;
        int state;
        const char* name;
    };

    const auto keys = [](std::vector<std::string> names)
    {
        // The names are copied into the returned function because it runs long after the call that
        // took them has ended.
        return [names](DeviceInputSource& s)
        {
            for (const std::string& k : names)
            {
                s.Key(k, true);
            }
        };
    };
    // Up on the stick is negative, so a tilt of 0.7 is fed as -0.7 and must still lead the child
    // along +z.
    const auto tilt = [](float up) { return [up](DeviceInputSource& s) { s.PadStick(0, 0, -up); }; };
    const Case cases[] = {
        {keys({"w"}), false, 2, "w walks"},
        {keys({"left shift", "w"}), false, 3, "w with shift runs"},
        {keys({"left ctrl", "w"}), false, 1, "w with ctrl sneaks"},
        {keys({"c", "up"}), false, 1, "up with c sneaks"},
        {keys({"w"}), true, 2, "w walks in a sneak zone too"},
        {keys({"left ctrl", "w"}), true, 1, "and ctrl sneaks there"},
        {tilt(0.4f), false, 1, "a gentle tilt sneaks"},
        {tilt(0.7f), false, 2, "a firmer tilt walks"},
        {tilt(1.0f), false, 3, "a full tilt runs"},
        {tilt(1.0f), true, 2, "a full tilt in a sneak zone walks"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeviceControls d;
        d.f.movement->inSneakZone = c.inSneakZone;
        c.hold(d.source);
        // The state follows the measured speed and not the input, so the player needs time to
        // accelerate before it is read.
        d.Frames(90);
        EXPECT_EQ(d.f.state.value, c.state);
        EXPECT_GT(d.f.player.transform().position().z, 0.5f) << "the child went up the screen: along +z";
    }
}

TEST(DeviceControls, SpaceAndAJumpAndEAndXPushTheWayTheChildWasWalked)
{
    struct Case
    {
        std::function<void(DeviceInputSource&, bool)> press;
        const char* action;
        const char* name;
    };

    const Case cases[] = {
        {[](DeviceInputSource& s, bool down) { s.Key("space", down); }, "jump", "space"},
        {[](DeviceInputSource& s, bool down) { s.PadButtonChanged(0, DeviceInputSource::PadButton::A, down); }, "jump",
         "A"},
        {[](DeviceInputSource& s, bool down) { s.Key("e", down); }, "push", "E"},
        {[](DeviceInputSource& s, bool down) { s.PadButtonChanged(0, DeviceInputSource::PadButton::X, down); }, "push",
         "X"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeviceControls d;
        // A short walk to the right, then the keys are let go: the child faces +x.
        d.source.Key("d", true);
        d.Frames(20);
        d.source.Key("d", false);
        // Without input the child comes to rest but keeps its facing, which the push below takes
        // as its direction.
        d.Frames(40);
        c.press(d.source, true);
        d.Frames(1);
        c.press(d.source, false);
        d.Frames(3);
        const std::vector<std::string> actions = d.f.Actions();
        // The action is looked for anywhere in the list, so other recorded actions do not fail the
        // case.
        EXPECT_NE(std::find(actions.begin(), actions.end(), c.action), actions.end());
        if (std::string(c.action) == "push")
        {
            EXPECT_EQ(d.f.movement->pushDirection, Vector3(1, 0, 0));
        }
    }
}

} // namespace Wistmoor::Testing
