#pragma once

#include "platform/input/input.h"

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace Wistmoor::Platform
{

/// Turns the window's events into touches and interface commands: real fingers, the mouse as finger 0, and the
/// keyboard and game controllers as a virtual joystick on the left half, taps (jumps) and swipes (pushes) on the
/// right half, so that the game reads every device as the touch screen it was made for.
///
/// Keyboard: WASD or the arrows walk, with Shift they run, with Ctrl or C they sneak; Space jumps, E pushes, Escape
/// pauses. Game controller: the left stick walks by its tilt, A jumps (or clicks the focused button while a menu is
/// up), X pushes, B goes back, Start pauses, the d-pad moves the menus' focus.
class DeviceInputSource
{
public:
    /// A game controller's buttons by their place on the pad: A is the bottom face button (Cross on some pads), X the
    /// left one (Square).
    enum class PadButton
    {
        A,
        B,
        X,
        Y,
        Start,
        DpadUp,
        DpadDown,
        DpadLeft,
        DpadRight,
        Other,
    };

    explicit DeviceInputSource(Input& input);
    ~DeviceInputSource();
    DeviceInputSource(const DeviceInputSource&) = delete;
    DeviceInputSource& operator=(const DeviceInputSource&) = delete;

    /// Starts SDL's game controllers: pads plugged in now or later arrive through the events. False with `error`
    /// saying why when SDL has no controller support here.
    bool EnableControllers(std::string& error);

    /// Feeds one event polled from SDL; events the game does not use are ignored.
    void HandleSdlEvent(const SDL_Event& event);

    /// Takes every pending SDL event, for runs in which no window polls them.
    void PollSdlEvents();

    /// Once a frame, after the frame's events: the virtual joystick and swipes take their next step.
    void EndOfEvents();

    /// The pad button of an SDL game-controller button number; `Other` for buttons the game does not use.
    static PadButton PadButtonOf(int sdlButton);

    //--- The mapping itself, in window terms: pixels from the top-left corner, y down.

    /// The left mouse button went down or up at (x, y).
    void MouseButton(bool down, float x, float y);

    void MouseMove(float x, float y);

    /// A real finger; `x`, `y` are 0..1 across the window, y down. Phase Began, Moved, Ended or Canceled.
    void Finger(TouchPhase phase, std::int64_t deviceFinger, float x, float y);

    /// A key by its lower-case name ("w", "up", "space", "left shift"); repeats of a held key are ignored.
    void Key(const std::string& name, bool down, bool repeat = false);

    /// The left stick of pad `pad`: each axis -1..1, x to the right, y down.
    void PadStick(int pad, float x, float y);

    void PadButtonChanged(int pad, PadButton button, bool down);

    /// Pad `pad` was unplugged: its stick lets go of the joystick.
    void PadRemoved(int pad);

    /// Knob travel of the virtual joystick at full tilt, in pixels; the player's joystick radius.
    float stickRadius = 100;
    /// Knob travel of a keyboard sneak and walk, as fractions of `stickRadius`; a run is the full radius.
    float sneakTilt = 0.25f;
    float walkTilt = 0.7f;
    /// Tilt of a pad's stick, 0..1, below which it counts as centred; the rest of the travel is stretched to 0..1.
    float deadZone = 0.2f;
    /// Length of a keyboard or pad swipe, in pixels.
    float swipeLength = 200;
    /// Where the virtual joystick lands and where taps and swipes start, as fractions of the screen (y up).
    Vector2 stickBase{0.25f, 0.35f};
    Vector2 rightTouch{0.75f, 0.5f};

private:
    struct DeviceFinger
    {
        std::int64_t device;
        int finger;
    };

    struct Pad
    {
        int id;
        /// The SDL controller when this source opened it, else null (pads fed by the mapping calls).
        void* controller;
        /// Raw stick, y down.
        Vector2 stick;
    };

    struct PendingSwipe
    {
        int finger;
        Vector2 end;
        bool justDown;
    };

    Vector2 ToScreen(float x, float y) const;
    Vector2 KeyDirection() const;
    Vector2 PadTilt() const;
    Vector2 StickTilt() const;
    bool AnyStickKeyHeld() const;
    void UpdateStickFinger();
    int FreeFinger() const;
    bool Held(const std::string& name) const;
    Vector2 RightTouchPosition() const;
    void Tap();
    void Swipe(Vector2 direction);
    /// A push goes the way the stick leans, or the way it last leaned: where the child was last walked, and faces.
    void Push();
    Pad& PadFor(int pad);
    void ControllerAdded(int deviceIndex);
    void ControllerRemoved(int instanceId);

    Input& _input;
    std::vector<DeviceFinger> _fingers;
    std::vector<std::string> _held;
    std::vector<Pad> _pads;
    bool _controllersEnabled = false;
    bool _mouseDown = false;
    int _stickFinger = -1;
    bool _stickJustDown = false;
    Vector2 _stickPosition;
    Vector2 _lastDirection{1, 0};
    std::vector<PendingSwipe> _swipes;
};

} // namespace Wistmoor::Platform
