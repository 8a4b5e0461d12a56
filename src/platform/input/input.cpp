#include "platform/input/input.h"

#include "platform/engine/engine.h"

#include <algorithm>

namespace Wistmoor::Platform
{

Input::Input(Engine& engine)
    : _engine(engine)
{
}

Input::~Input() = default;

void Input::SetScreenSize(int width, int height)
{
    _screenWidth = std::max(1, width);
    _screenHeight = std::max(1, height);
}

bool Input::GetKey(const std::string& name) const
{
    return std::find(_keysHeld.begin(), _keysHeld.end(), name) != _keysHeld.end();
}

bool Input::GetKeyDown(const std::string& name) const
{
    return std::find(_keysDown.begin(), _keysDown.end(), name) != _keysDown.end();
}

void Input::QueueTouch(int fingerId, TouchPhase phase, Vector2 position)
{
    _queue.push_back(Queued{fingerId, phase, position});
}

void Input::QueueKey(const std::string& name, bool down)
{
    _keyQueue.emplace_back(name, down);
}

void Input::BeginFrame(float)
{
    // Fingers that ended last frame are gone; the rest hold still unless an event moves them.
    std::erase_if(_touches,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : _touches)
    {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
    }
    _primaryPressed = false;
    for (const Queued& q : _queue)
    {
        auto it = std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.fingerId == q.fingerId; });
        if (q.phase == TouchPhase::Began)
        {
            if (it != _touches.end())
            {
                continue;
            }
            _primaryPressed = _primaryPressed || _touches.empty();
            _touches.push_back(Touch{q.fingerId, TouchPhase::Began, q.position, Vector2::zero()});
            continue;
        }
        if (it == _touches.end())
        {
            continue;
        }
        it->deltaPosition = it->deltaPosition + (q.position - it->position);
        it->position = q.position;
        // A finger that went down this frame still reads Began; ending wins over moving.
        if (q.phase == TouchPhase::Ended || q.phase == TouchPhase::Canceled)
        {
            it->phase = q.phase;
        }
        else if (it->phase == TouchPhase::Stationary)
        {
            it->phase = TouchPhase::Moved;
        }
    }
    _queue.clear();
    _keysDown.clear();
    for (const auto& [name, down] : _keyQueue)
    {
        bool held = GetKey(name);
        if (down && !held)
        {
            _keysHeld.push_back(name);
            _keysDown.push_back(name);
        }
        else if (!down && held)
        {
            std::erase(_keysHeld, name);
        }
    }
    _keyQueue.clear();
}

[[maybe_unused]] static const bool inputRegistered =
    EngineSystemRegistry::Register(10, [](Engine& e) { return std::make_unique<Input>(e); });

} // namespace Wistmoor::Platform
