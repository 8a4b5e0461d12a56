#pragma once

#include "platform/math/math.h"
#include "platform/systems/engine_system.h"

#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class InputScriptPlayer;
struct InputScript;

enum class TouchPhase
{
    Began,
    Moved,
    Stationary,
    Ended,
    Canceled,
};

/// Where the player's last input came from; hints and the interface's focus follow it.
enum class InputDevice
{
    Touch,
    Mouse,
    Keyboard,
    Gamepad,
};

/// A step of driving the interface without a pointer: the d-pad moves the focus, A clicks, B goes back, Start pauses.
enum class UICommand
{
    Up,
    Down,
    Left,
    Right,
    Submit,
    Back,
    Pause,
};

/// One finger on the screen this frame; positions in pixels, y up from the bottom of the screen.
struct Touch
{
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    /// Pixels moved since the previous frame.
    Vector2 deltaPosition;
    /// The finger went down on an interface element that takes presses (a button, a slider, a text field): the
    /// press is the interface's, not a gesture for the game.
    bool onInterface = false;
};

/// Touches, the primary pointer, the keyboard and interface commands, as the game sees them in this frame.
///
/// Events are queued by sources (SDL, input scripts, tests) and applied at the start of the next frame: a finger that
/// went down shows Began for one frame, then Stationary or Moved, then Ended (or Canceled) for one frame. A finger
/// that goes down and up before a frame reads it shows Began in that frame and Ended in the next.
class Input : public EngineSystem
{
public:
    explicit Input(Engine& engine);
    ~Input() override;

    /// Touches this frame, in the order their fingers went down.
    int touchCount() const { return static_cast<int>(_touches.size()); }

    /// The touch at `index` [Limit: 0..touchCount()-1]; any other index gives a default touch.
    Touch GetTouch(int index) const;

    const std::vector<Touch>& touches() const { return _touches; }

    /// True in the frame in which the primary pointer (the first finger or the left mouse button) went down.
    bool primaryPressedThisFrame() const { return _primaryPressed; }

    /// Screen size in pixels.
    int screenWidth() const { return _screenWidth; }

    int screenHeight() const { return _screenHeight; }

    /// Sets the screen size in pixels; values below 1 are taken as 1.
    void SetScreenSize(int width, int height);

    /// Pixels along each edge that a notch, rounded corners or a system bar may cover; negative values count as 0.
    struct SafeAreaInsets
    {
        int left = 0;
        int bottom = 0;
        int right = 0;
        int top = 0;
    };

    void SetSafeAreaInsets(SafeAreaInsets insets);

    SafeAreaInsets safeAreaInsets() const { return _safeArea; }

    /// True while the named key ("w", "space", "left shift", "up") is held.
    bool GetKey(const std::string& name) const;

    /// True in the frame the named key went down.
    bool GetKeyDown(const std::string& name) const;

    /// Names of interface elements clicked by name this frame (input scripts' `press`); the interface clicks them.
    const std::vector<std::string>& pressesThisFrame() const { return _presses; }

    /// The device of the last press, tap or tilt; touch until a source reports another.
    InputDevice lastDevice() const { return _lastDevice; }

    /// Interface commands of this frame, in the order they came.
    const std::vector<UICommand>& uiCommandsThisFrame() const { return _uiCommands; }

    /// True when the interface showed an element the d-pad can focus in the last frame; the interface sets it.
    bool interfaceNavigable() const { return _interfaceNavigable; }

    void SetInterfaceNavigable(bool navigable) { _interfaceNavigable = navigable; }

    //--- Sources queue events here; they take effect at the start of the next frame.

    /// A finger went down, moved or lifted; phase Began, Moved, Ended or Canceled (Stationary is ignored).
    void QueueTouch(int fingerId, TouchPhase phase, Vector2 position);

    void QueueKey(const std::string& name, bool down);

    /// A click on the interface element of that object name.
    void QueuePress(const std::string& objectName);

    /// Marks the finger's touch as pressing the interface from now until it lifts (see Touch::onInterface).
    void ClaimForInterface(int fingerId);

    void QueueUICommand(UICommand command);

    /// The player used this device; it becomes `lastDevice()` in the next frame.
    void QueueDevice(InputDevice device);

    /// Replays an input script from now on, on the engine's clock; replaces a script already playing.
    void PlayScript(InputScript script);

    /// The script being replayed, or null.
    const InputScriptPlayer* scriptPlayer() const { return _script.get(); }

    void BeginFrame(float realSeconds) override;

    /// A script waiting for this scene (`scene NAME`) goes on from the next frame.
    void OnSceneLoaded(Scene& scene) override;

private:
    struct Queued
    {
        int fingerId;
        TouchPhase phase;
        Vector2 position;
    };

    void ApplyTouches();

    Engine& _engine;
    std::vector<Touch> _touches;
    std::vector<Queued> _queue;
    std::vector<std::pair<std::string, bool>> _keyQueue;
    std::vector<std::string> _keysHeld;
    std::vector<std::string> _keysDown;
    std::vector<std::string> _pressQueue;
    std::vector<std::string> _presses;
    std::vector<UICommand> _uiCommandQueue;
    std::vector<UICommand> _uiCommands;
    InputDevice _queuedDevice = InputDevice::Touch;
    bool _deviceQueued = false;
    InputDevice _lastDevice = InputDevice::Touch;
    bool _interfaceNavigable = false;
    std::unique_ptr<InputScriptPlayer> _script;
    bool _primaryPressed = false;
    int _screenWidth = 1280;
    int _screenHeight = 720;
    SafeAreaInsets _safeArea;
};

} // namespace Wistmoor::Platform
