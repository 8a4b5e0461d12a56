/*
 * Translates SDL events into the touches, key changes and interface commands that `Input` queues
 * for its next frame. `HandleSdlEvent` sorts the events and passes them to mapping methods that
 * also work without SDL. Held keys and pad sticks together drive one virtual joystick finger:
 * `UpdateStickFinger` lands or lifts it as soon as they change, while `EndOfEvents`, called once
 * after a frame's events, moves it and lifts swipes begun earlier. Real fingers, the joystick and
 * pending swipes share one pool of finger ids, handed out by `FreeFinger`.
 */
#include "platform/input/device_input.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>

namespace Wistmoor::Platform
{

namespace
{

constexpr int mouseFinger = 0;

// SDL writes names such as "Left Shift"; the rest of the class compares lower-case ones. The cast
// to unsigned char matters because `tolower` is undefined for negative values other than EOF.
std::string LowerKeyName(SDL_Keycode key)
{
    std::string name = SDL_GetKeyName(key);
    for (char& c : name)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

bool IsStickKey(const std::string& name)
{
    return name == "up" || name == "down" || name == "left" || name == "right" || name == "w" || name == "a" ||
           name == "s" || name == "d";
}

// SDL's axes run -32768..32767; both ends count as a full tilt.
float AxisValue(Sint16 value)
{
    // -32768 / 32767 comes out just below -1, which the clamp corrects; 16384 gives about 0.5.
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

} // namespace

DeviceInputSource::DeviceInputSource(Input& input)
    : _input(input)
{
}

DeviceInputSource::~DeviceInputSource()
{
    // Controllers have to be closed before their subsystem quits. Pads fed through the mapping
    // calls have no controller to close.
    for (const Pad& pad : _pads)
    {
        if (pad.controller != nullptr)
        {
            SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
        }
    }
    if (_controllersEnabled)
    {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool DeviceInputSource::EnableControllers(std::string& error)
{
    // SDL counts subsystem starts, so a repeated call returns early to keep one start matched by
    // the destructor's one quit.
    if (_controllersEnabled)
    {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        error = std::string("no game controllers (") + SDL_GetError() + ")";
        return false;
    }
    // Pads already plugged in are announced by SDL as if they had just arrived.
    _controllersEnabled = true;
    return true;
}

void DeviceInputSource::PollSdlEvents()
{
    // Empties the queue but leaves the frame's `EndOfEvents` call to the caller.
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        HandleSdlEvent(event);
    }
}

DeviceInputSource::PadButton DeviceInputSource::PadButtonOf(int sdlButton)
{
    switch (sdlButton)
    {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return PadButton::Other;
    }
}

// The added event carries a device index, while the later events of a pad carry its instance id,
// so the id is looked up first and pads are stored under it.
void DeviceInputSource::ControllerAdded(int deviceIndex)
{
    const int id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A pad that is known but has no controller yet still gets opened; only one that is already
    // open is skipped.
    if (std::any_of(_pads.begin(), _pads.end(), [&](const Pad& p) { return p.id == id && p.controller != nullptr; }))
    {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr)
    {
        return;
    }
    PadFor(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))).controller = controller;
}

// Closes the controller while its entry still exists, then lets `PadRemoved` drop the entry and
// release the joystick if nothing else holds it.
void DeviceInputSource::ControllerRemoved(int instanceId)
{
    auto it = std::find_if(_pads.begin(), _pads.end(), [&](const Pad& p) { return p.id == instanceId; });
    if (it != _pads.end() && it->controller != nullptr)
    {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->controller));
        it->controller = nullptr;
    }
    PadRemoved(instanceId);
}

void DeviceInputSource::HandleSdlEvent(const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also report their fingers as a mouse; the finger events carry them already.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            {
                MouseButton(event.type == SDL_MOUSEBUTTONDOWN, static_cast<float>(event.button.x),
                            static_cast<float>(event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
            {
                MouseMove(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            }
            break;
        case SDL_FINGERDOWN:
            Finger(TouchPhase::Began, event.tfinger.fingerId, event.tfinger.x, event.tfinger.y);
            break;
        case SDL_FINGERMOTION:
            Finger(TouchPhase::Moved, event.tfinger.fingerId, event.tfinger.x, event.tfinger.y);
            break;
        case SDL_FINGERUP:
            Finger(TouchPhase::Ended, event.tfinger.fingerId, event.tfinger.x, event.tfinger.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            Key(LowerKeyName(event.key.keysym.sym), event.type == SDL_KEYDOWN, event.key.repeat != 0);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            ControllerAdded(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            ControllerRemoved(event.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            {
                // SDL reports one axis at a time, so the other is kept from the stored stick:
                // (0.5, 0) with a y event of 16384 becomes about (0.5, 0.5). It has to be a copy,
                // because `PadStick` compares the tilt before and after it stores the new value.
                Vector2 stick = PadFor(event.caxis.which).stick;
                (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? stick.x : stick.y) = AxisValue(event.caxis.value);
                PadStick(event.caxis.which, stick.x, stick.y);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            PadButtonChanged(event.cbutton.which, PadButtonOf(event.cbutton.button),
                             event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            {
                _input.SetScreenSize(event.window.data1, event.window.data2);
            }
            break;
        default:
            break;
    }
}

Vector2 DeviceInputSource::ToScreen(float x, float y) const
{
    // Window y runs down and touch y runs up: on a screen 720 high, y = 100 becomes 620.
    return Vector2(x, static_cast<float>(_input.screenHeight()) - y);
}

// Returns the lowest id from 1 up that no joystick, real finger or pending swipe holds. With the
// joystick on 1 and a real finger on 2 the answer is 3. A caller that keeps its finger down must
// record the id, or the next call hands it out again.
int DeviceInputSource::FreeFinger() const
{
    // Finger 0 stays the mouse's, so a mouse press never collides with a finger or key gesture.
    for (int id = mouseFinger + 1;; ++id)
    {
        bool used = id == _stickFinger;
        for (const DeviceFinger& f : _fingers)
        {
            used = used || f.finger == id;
        }
        for (const PendingSwipe& s : _swipes)
        {
            used = used || s.finger == id;
        }
        if (!used)
        {
            return id;
        }
    }
}

bool DeviceInputSource::Held(const std::string& name) const
{
    return std::find(_held.begin(), _held.end(), name) != _held.end();
}

void DeviceInputSource::MouseButton(bool down, float x, float y)
{
    // Only changes count, so a release whose press was never seen queues nothing.
    if (down == _mouseDown)
    {
        return;
    }
    _mouseDown = down;
    if (down)
    {
        _input.QueueDevice(InputDevice::Mouse);
    }
    _input.QueueTouch(mouseFinger, down ? TouchPhase::Began : TouchPhase::Ended, ToScreen(x, y));
}

void DeviceInputSource::MouseMove(float x, float y)
{
    // A pointer moving with no button held has no counterpart on a touch screen.
    if (_mouseDown)
    {
        _input.QueueTouch(mouseFinger, TouchPhase::Moved, ToScreen(x, y));
    }
}

void DeviceInputSource::Finger(TouchPhase phase, std::int64_t deviceFinger, float x, float y)
{
    // Scales 0..1 to pixels and flips y: (0.25, 0.25) on a 1280 by 720 screen becomes (320, 540).
    Vector2 position(x * static_cast<float>(_input.screenWidth()),
                     (1.0f - y) * static_cast<float>(_input.screenHeight()));
    auto it =
        std::find_if(_fingers.begin(), _fingers.end(), [&](const DeviceFinger& f) { return f.device == deviceFinger; });
    if (phase == TouchPhase::Began)
    {
        // A second Began for a finger already down is dropped, which keeps one entry per device
        // finger.
        if (it != _fingers.end())
        {
            return;
        }
        int id = FreeFinger();
        _input.QueueDevice(InputDevice::Touch);
        _fingers.push_back(DeviceFinger{deviceFinger, id});
        _input.QueueTouch(id, TouchPhase::Began, position);
        return;
    }
    // Moves and ends of a finger whose Began was not seen have no id to go to.
    if (it == _fingers.end())
    {
        return;
    }
    _input.QueueTouch(it->finger, phase, position);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled)
    {
        // Forgetting the finger makes its id free for the next one.
        _fingers.erase(it);
    }
}

Vector2 DeviceInputSource::KeyDirection() const
{
    // Opposite keys cancel out, and the result is normalised so that a diagonal is no faster: W
    // with D gives (1, 1), then about (0.71, 0.71).
    Vector2 d;
    if (Held("w") || Held("up"))
    {
        d.y += 1;
    }
    if (Held("s") || Held("down"))
    {
        d.y -= 1;
    }
    if (Held("d") || Held("right"))
    {
        d.x += 1;
    }
    if (Held("a") || Held("left"))
    {
        d.x -= 1;
    }
    return d.normalized();
}

// Asks about keys, not direction: W and S together cancel out but still keep the joystick finger
// down.
bool DeviceInputSource::AnyStickKeyHeld() const
{
    return std::any_of(_held.begin(), _held.end(), [](const std::string& k) { return IsStickKey(k); });
}

Vector2 DeviceInputSource::PadTilt() const
{
    // The first pad in the list that leans past the dead zone decides; the others are not mixed
    // in.
    for (const Pad& pad : _pads)
    {
        // A radial dead zone, so that a stick resting off-centre does not creep; the travel past it is stretched to
        // the full range so that a gentle tilt can still sneak.
        const float tilt = pad.stick.magnitude();
        if (tilt > deadZone)
        {
            // With a dead zone of 0.2 a tilt of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The cap is
            // needed because a stick pushed to (1, 1) has length 1.41 and would give about 1.52.
            const float strength = std::min(1.0f, (tilt - deadZone) / (1.0f - deadZone));
            const Vector2 direction = pad.stick / tilt;
            // The raw stick has y down, the virtual joystick y up.
            return Vector2(direction.x, -direction.y) * strength;
        }
    }
    return Vector2::zero();
}

Vector2 DeviceInputSource::StickTilt() const
{
    // Any held walking key silences the pads altogether.
    if (!AnyStickKeyHeld())
    {
        return PadTilt();
    }
    // Sneaking wins over running when both are held: the careful choice is the one the player keeps.
    const bool sneak = Held("left ctrl") || Held("right ctrl") || Held("c");
    const bool run = Held("left shift") || Held("right shift");
    return KeyDirection() * (sneak ? sneakTilt : (run ? 1.0f : walkTilt));
}

// A negative `_stickFinger` means the joystick is up. Call this after every change to the held
// keys or the pads, since it compares what they now want with whether the finger is down.
void DeviceInputSource::UpdateStickFinger()
{
    const bool wanted = AnyStickKeyHeld() || PadTilt() != Vector2::zero();
    const Vector2 screen(static_cast<float>(_input.screenWidth()), static_cast<float>(_input.screenHeight()));
    if (wanted && _stickFinger < 0)
    {
        _stickFinger = FreeFinger();
        // Lands at the centre whatever the tilt; the first move comes from `EndOfEvents`.
        _stickPosition = Vector2(stickBase.x * screen.x, stickBase.y * screen.y);
        _stickJustDown = true;
        _input.QueueTouch(_stickFinger, TouchPhase::Began, _stickPosition);
    }
    else if (!wanted && _stickFinger >= 0)
    {
        // Lifts where the knob last was, so that the release adds no movement of its own.
        _input.QueueTouch(_stickFinger, TouchPhase::Ended, _stickPosition);
        _stickFinger = -1;
    }
}

Vector2 DeviceInputSource::RightTouchPosition() const
{
    return Vector2(rightTouch.x * static_cast<float>(_input.screenWidth()),
                   rightTouch.y * static_cast<float>(_input.screenHeight()));
}

void DeviceInputSource::Tap()
{
    const Vector2 at = RightTouchPosition();
    const int id = FreeFinger();
    // Both events go out at once, and `Input` holds the end back for its next frame, so the game
    // still sees the press. Its queue keeps each finger's events in order, so the id need not be
    // recorded.
    _input.QueueTouch(id, TouchPhase::Began, at);
    _input.QueueTouch(id, TouchPhase::Ended, at);
}

void DeviceInputSource::Swipe(Vector2 direction)
{
    // Down now, lifted at its far end in a later frame so that the game sees where it began.
    const Vector2 start = RightTouchPosition();
    const int id = FreeFinger();
    _input.QueueTouch(id, TouchPhase::Began, start);
    // On a 1280 by 720 screen with the default settings a push to the right starts at (960, 360)
    // and ends at (1160, 360).
    _swipes.push_back(PendingSwipe{id, start + direction.normalized() * swipeLength, true});
}

void DeviceInputSource::Push()
{
    const Vector2 tilt = StickTilt();
    // Before any walking `_lastDirection` is (1, 0), so the first push goes right.
    Swipe(tilt != Vector2::zero() ? tilt : _lastDirection);
}

void DeviceInputSource::Key(const std::string& name, bool down, bool repeat)
{
    // Leaves before anything is queued, or a held Space would tap again with every repeat.
    if (repeat)
    {
        return;
    }
    _input.QueueKey(name, down);
    if (down)
    {
        _input.QueueDevice(InputDevice::Keyboard);
        // Keeps each name in the list once, even if a second press arrives without the repeat
        // flag.
        if (!Held(name))
        {
            _held.push_back(name);
        }
    }
    else
    {
        std::erase(_held, name);
    }
    if (down && name == "space")
    {
        Tap();
    }
    else if (down && name == "e")
    {
        Push();
    }
    else if (down && name == "escape")
    {
        _input.QueueUICommand(UICommand::Pause);
    }
    else if (down && name == "return" && _input.interfaceNavigable())
    {
        _input.QueueUICommand(UICommand::Submit);
    }
    else if (down && (name == "up" || name == "down" || name == "left" || name == "right"))
    {
        // The arrows walk in play and move the menus' focus; a menu has no child to walk and play no focus.
        _input.QueueUICommand(name == "up"     ? UICommand::Up
                              : name == "down" ? UICommand::Down
                              : name == "left" ? UICommand::Left
                                               : UICommand::Right);
    }
    // Runs after `_held` has changed, so that the first walking key lands the finger and the last
    // one released lifts it.
    UpdateStickFinger();
}

// Finds the pad or adds it with a centred stick and no controller. Adding can move the list's
// storage, so don't hold the reference across another call.
DeviceInputSource::Pad& DeviceInputSource::PadFor(int pad)
{
    auto it = std::find_if(_pads.begin(), _pads.end(), [&](const Pad& p) { return p.id == pad; });
    if (it != _pads.end())
    {
        return *it;
    }
    _pads.push_back(Pad{pad, nullptr, Vector2::zero()});
    return _pads.back();
}

void DeviceInputSource::PadStick(int pad, float x, float y)
{
    // Read before the new stick is stored, so that only the step from centred to tilted announces
    // the gamepad.
    const bool wasTilted = PadTilt() != Vector2::zero();
    PadFor(pad).stick = Vector2(std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f));
    // Only a tilt past the dead zone is the player's: a resting stick's noise must not take the hints from the keys.
    if (!wasTilted && PadTilt() != Vector2::zero())
    {
        _input.QueueDevice(InputDevice::Gamepad);
    }
    UpdateStickFinger();
}

void DeviceInputSource::PadButtonChanged(int pad, PadButton button, bool down)
{
    PadFor(pad);
    // Buttons act on the press alone; no button's held state is kept.
    if (!down || button == PadButton::Other)
    {
        return;
    }
    _input.QueueDevice(InputDevice::Gamepad);
    switch (button)
    {
        case PadButton::A:
            // While a menu is up A clicks; in play it jumps, as the screen's right half would.
            if (_input.interfaceNavigable())
            {
                _input.QueueUICommand(UICommand::Submit);
            }
            else
            {
                Tap();
            }
            break;
        case PadButton::X:
            Push();
            break;
        case PadButton::B:
            _input.QueueUICommand(UICommand::Back);
            break;
        case PadButton::Start:
            _input.QueueUICommand(UICommand::Pause);
            break;
        case PadButton::DpadUp:
            _input.QueueUICommand(UICommand::Up);
            break;
        case PadButton::DpadDown:
            _input.QueueUICommand(UICommand::Down);
            break;
        case PadButton::DpadLeft:
            _input.QueueUICommand(UICommand::Left);
            break;
        case PadButton::DpadRight:
            _input.QueueUICommand(UICommand::Right);
            break;
        // Y queues no command, though pressing it has already marked the gamepad as the device in
        // use.
        case PadButton::Y:
        case PadButton::Other:
            break;
    }
}

void DeviceInputSource::PadRemoved(int pad)
{
    // The entry goes first so that its tilt no longer counts; a held key or another leaning pad
    // then keeps the joystick down.
    std::erase_if(_pads, [&](const Pad& p) { return p.id == pad; });
    UpdateStickFinger();
}

void DeviceInputSource::EndOfEvents()
{
    if (_stickFinger >= 0)
    {
        // The first call after landing sends no move. `Input` would merge a move into the Began of
        // the same frame, and the game would see the finger land off-centre.
        if (_stickJustDown)
        {
            _stickJustDown = false;
        }
        else
        {
            const Vector2 screen(static_cast<float>(_input.screenWidth()), static_cast<float>(_input.screenHeight()));
            const Vector2 base(stickBase.x * screen.x, stickBase.y * screen.y);
            const Vector2 tilt = StickTilt();
            if (tilt != Vector2::zero())
            {
                // Remembered only while leaning, so a push after the stick is released still has a
                // direction.
                _lastDirection = tilt.normalized();
            }
            // On a 1280 by 720 screen the default base is (320, 252); walking up with W adds 0.7 *
            // 100 and gives (320, 322). Working from the base each time also follows a resized
            // window.
            const Vector2 target = base + tilt * stickRadius;
            // Shifts under a thousandth of a pixel are skipped, so that a steadily held stick
            // shows as Stationary.
            if ((target - _stickPosition).sqrMagnitude() > 1e-6f)
            {
                _stickPosition = target;
                _input.QueueTouch(_stickFinger, TouchPhase::Moved, _stickPosition);
            }
        }
    }
    // A swipe survives the call of the frame it began in and is lifted by the next. Its end
    // carries the far position, so the whole length arrives as one frame's movement, and dropping
    // the entry frees the id.
    std::vector<PendingSwipe> still;
    for (PendingSwipe& s : _swipes)
    {
        if (s.justDown)
        {
            s.justDown = false;
            still.push_back(s);
            continue;
        }
        _input.QueueTouch(s.finger, TouchPhase::Ended, s.end);
    }
    _swipes = std::move(still);
}

} // namespace Wistmoor::Platform
