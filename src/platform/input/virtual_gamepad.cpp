/*
 * Drives a software controller through SDL's virtual joystick API. Plug acquires the controller
 * subsystem, attaches a device and opens it, undoing the earlier steps if a later one fails; the
 * destructor releases the same things in reverse. In between, the setters write axis and button
 * state to the open joystick handle, which stays valid for the object's lifetime.
 */
#include "platform/input/virtual_gamepad.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// Scales by 32767 on both sides, so -1 gives -32767 and not -32768; 0.5 gives 16384, because
// lround takes halves away from zero.
Sint16 AxisValue(float v)
{
    return static_cast<Sint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

std::unique_ptr<VirtualGamepad> VirtualGamepad::Plug(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        error = std::string("no game controllers (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With every standard axis and button, SDL maps the pad in the standard controller layout by itself.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Wistmoor virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
    {
        error = std::string("cannot plug a virtual pad in (") + SDL_GetError() + ")";
        // SDL counts subsystem initialisations, so each successful one needs its own quit, here
        // and in the destructor.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return nullptr;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr)
    {
        error = std::string("cannot open the virtual pad (") + SDL_GetError() + ")";
        SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return nullptr;
    }
    std::unique_ptr<VirtualGamepad> pad(new VirtualGamepad());
    pad->_deviceIndex = index;
    pad->_joystick = joystick;
    return pad;
}

VirtualGamepad::~VirtualGamepad()
{
    SDL_Joystick* joystick = static_cast<SDL_Joystick*>(_joystick);
    // Detach by the pad's own place: other pads may have come and gone since it was plugged in.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    // The instance id had to be read before this, since closing invalidates the handle.
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
        {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void VirtualGamepad::SetLeftStick(float x, float y)
{
    SDL_Joystick* joystick = static_cast<SDL_Joystick*>(_joystick);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, AxisValue(x));
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, AxisValue(y));
}

// Searches SDL's button numbers for the first that PadButtonOf maps to the wanted button; without
// a match nothing is sent.
void VirtualGamepad::SetButton(DeviceInputSource::PadButton button, bool down)
{
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
    {
        if (DeviceInputSource::PadButtonOf(b) == button)
        {
            SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(_joystick), b, down ? 1 : 0);
            return;
        }
    }
}

} // namespace Wistmoor::Platform
