#pragma once

#include "platform/input/device_input.h"

#include <memory>
#include <string>

namespace Wistmoor::Platform
{

/// A game controller made in software (SDL's virtual joystick with the standard controller layout): plugging it in,
/// tilting its stick and pressing its buttons reach `DeviceInputSource` through SDL's events as a real pad's would.
/// For tests and tools that need the controller path without hardware or a display.
class VirtualGamepad
{
public:
    /// Plugs a pad in (starting SDL's controllers if needed); null with `error` saying why when SDL cannot.
    static std::unique_ptr<VirtualGamepad> Plug(std::string& error);

    /// Unplugs the pad; SDL reports its buttons released and then the pad removed.
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    /// The left stick, each axis -1..1, x to the right, y down; takes effect at the next poll of SDL's events.
    void SetLeftStick(float x, float y);

    void SetButton(DeviceInputSource::PadButton button, bool down);

private:
    VirtualGamepad() = default;

    int _deviceIndex = -1;
    void* _joystick = nullptr;
};

} // namespace Wistmoor::Platform
