#pragma once

#include "platform/input/input.h"

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace Wistmoor::Platform
{

/// Turns the window's events into touches: real fingers, the mouse as finger 0, and the keyboard as a virtual
/// joystick (WASD or the arrow keys hold a finger on the left half), a tap (space, right half) and swipes
/// (shift + arrow keys, right half).
class DeviceInputSource
{
public:
    explicit DeviceInputSource(Input& input);

    /// Feeds one event polled from SDL; events the game does not use are ignored.
    void HandleSdlEvent(const SDL_Event& event);

    /// Once a frame, after the frame's events: the keyboard joystick and swipes take their next step.
    void EndOfEvents();

    //--- The mapping itself, in window terms: pixels from the top-left corner, y down.

    /// The left mouse button went down or up at (x, y).
    void MouseButton(bool down, float x, float y);

    void MouseMove(float x, float y);

    /// A real finger; `x`, `y` are 0..1 across the window, y down. Phase Began, Moved, Ended or Canceled.
    void Finger(TouchPhase phase, std::int64_t deviceFinger, float x, float y);

    /// A key by its lower-case name ("w", "up", "space", "left shift"); repeats of a held key are ignored.
    void Key(const std::string& name, bool down, bool repeat = false);

    /// Knob travel of the keyboard joystick, in pixels.
    float stickRadius = 100;
    /// Length of a keyboard swipe, in pixels.
    float swipeLength = 200;
    /// Where the keyboard joystick lands and where taps and swipes start, as fractions of the screen (y up).
    Vector2 stickBase{0.25f, 0.35f};
    Vector2 rightTouch{0.75f, 0.5f};

private:
    struct DeviceFinger
    {
        std::int64_t device;
        int finger;
    };

    Vector2 ToScreen(float x, float y) const;
    Vector2 StickDirection() const;
    int FreeFinger() const;
    bool Held(const std::string& name) const;

    Input& _input;
    std::vector<DeviceFinger> _fingers;
    std::vector<std::string> _held;
    bool _mouseDown = false;
    int _stickFinger = -1;
    bool _stickJustDown = false;
    Vector2 _stickPosition;

    struct PendingSwipe
    {
        int finger;
        Vector2 end;
        bool justDown;
    };

    std::vector<PendingSwipe> _swipes;
};

} // namespace Wistmoor::Platform
