#include "platform/input/device_input.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>

namespace Wistmoor::Platform
{

namespace
{

constexpr int mouseFinger = 0;

std::string LowerKeyName(SDL_Keycode key)
{
    std::string name = SDL_GetKeyName(key);
    for (char& c : name)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

bool IsArrow(const std::string& name)
{
    return name == "up" || name == "down" || name == "left" || name == "right";
}

bool IsStickKey(const std::string& name)
{
    return IsArrow(name) || name == "w" || name == "a" || name == "s" || name == "d";
}

} // namespace

DeviceInputSource::DeviceInputSource(Input& input)
    : _input(input)
{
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
    return Vector2(x, static_cast<float>(_input.screenHeight()) - y);
}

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
    if (down == _mouseDown)
    {
        return;
    }
    _mouseDown = down;
    _input.QueueTouch(mouseFinger, down ? TouchPhase::Began : TouchPhase::Ended, ToScreen(x, y));
}

void DeviceInputSource::MouseMove(float x, float y)
{
    if (_mouseDown)
    {
        _input.QueueTouch(mouseFinger, TouchPhase::Moved, ToScreen(x, y));
    }
}

void DeviceInputSource::Finger(TouchPhase phase, std::int64_t deviceFinger, float x, float y)
{
    Vector2 position(x * static_cast<float>(_input.screenWidth()),
                     (1.0f - y) * static_cast<float>(_input.screenHeight()));
    auto it =
        std::find_if(_fingers.begin(), _fingers.end(), [&](const DeviceFinger& f) { return f.device == deviceFinger; });
    if (phase == TouchPhase::Began)
    {
        if (it != _fingers.end())
        {
            return;
        }
        int id = FreeFinger();
        _fingers.push_back(DeviceFinger{deviceFinger, id});
        _input.QueueTouch(id, TouchPhase::Began, position);
        return;
    }
    if (it == _fingers.end())
    {
        return;
    }
    _input.QueueTouch(it->finger, phase, position);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled)
    {
        _fingers.erase(it);
    }
}

Vector2 DeviceInputSource::StickDirection() const
{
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

void DeviceInputSource::Key(const std::string& name, bool down, bool repeat)
{
    if (repeat)
    {
        return;
    }
    _input.QueueKey(name, down);
    const bool shift = Held("left shift") || Held("right shift");
    const Vector2 screen(static_cast<float>(_input.screenWidth()), static_cast<float>(_input.screenHeight()));
    const Vector2 right(rightTouch.x * screen.x, rightTouch.y * screen.y);
    if (down && IsArrow(name) && shift)
    {
        // A swipe: down now, lifted at its far end in a later frame so that the game sees where it began.
        Vector2 direction = name == "up"     ? Vector2::up()
                            : name == "down" ? Vector2::down()
                            : name == "left" ? Vector2::left()
                                             : Vector2::right();
        int id = FreeFinger();
        _input.QueueTouch(id, TouchPhase::Began, right);
        _swipes.push_back(PendingSwipe{id, right + direction * swipeLength, true});
        return;
    }
    if (down && name == "space")
    {
        int id = FreeFinger();
        _input.QueueTouch(id, TouchPhase::Began, right);
        _input.QueueTouch(id, TouchPhase::Ended, right);
        return;
    }
    if (down)
    {
        if (!Held(name))
        {
            _held.push_back(name);
        }
    }
    else
    {
        std::erase(_held, name);
    }
    if (!IsStickKey(name))
    {
        return;
    }
    bool anyHeld =
        Held("w") || Held("a") || Held("s") || Held("d") || Held("up") || Held("down") || Held("left") || Held("right");
    if (anyHeld && _stickFinger < 0)
    {
        _stickFinger = FreeFinger();
        _stickPosition = Vector2(stickBase.x * screen.x, stickBase.y * screen.y);
        _stickJustDown = true;
        _input.QueueTouch(_stickFinger, TouchPhase::Began, _stickPosition);
    }
    else if (!anyHeld && _stickFinger >= 0)
    {
        _input.QueueTouch(_stickFinger, TouchPhase::Ended, _stickPosition);
        _stickFinger = -1;
    }
}

void DeviceInputSource::EndOfEvents()
{
    const Vector2 screen(static_cast<float>(_input.screenWidth()), static_cast<float>(_input.screenHeight()));
    if (_stickFinger >= 0)
    {
        if (_stickJustDown)
        {
            _stickJustDown = false;
        }
        else
        {
            Vector2 base(stickBase.x * screen.x, stickBase.y * screen.y);
            Vector2 target = base + StickDirection() * stickRadius;
            if ((target - _stickPosition).sqrMagnitude() > 1e-6f)
            {
                _stickPosition = target;
                _input.QueueTouch(_stickFinger, TouchPhase::Moved, _stickPosition);
            }
        }
    }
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
