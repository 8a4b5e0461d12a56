/*
 * Collects touches, keys, presses, interface commands and device changes in queues, and publishes
 * them at the start of a frame so that what the game reads holds still until the next one.
 * `BeginFrame` first lets a playing script advance, then applies the queues. Touches get special
 * care: `ApplyTouches` spreads a finger's events over several frames where one would hide another.
 * The class registers itself as an engine system at start-up.
 */
#include "platform/input/input.h"

#include "platform/engine/engine.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Wistmoor::Platform
{

Input::Input(Engine& engine)
    : _engine(engine)
{
}

Input::~Input() = default;

Touch Input::GetTouch(int index) const
{
    if (index < 0 || index >= touchCount())
    {
        return Touch{};
    }
    return _touches[static_cast<std::size_t>(index)];
}

void Input::SetScreenSize(int width, int height)
{
    // A window reported as 0 by 0 counts as 1 by 1, so dividing by either size stays defined.
    _screenWidth = std::max(1, width);
    _screenHeight = std::max(1, height);
}

bool Input::GetKey(const std::string& name) const
{
    return std::find(_keysHeld.begin(), _keysHeld.end(), name) != _keysHeld.end();
}

// True only in the frame the key went down, even if its release was queued for that same frame.
bool Input::GetKeyDown(const std::string& name) const
{
    return std::find(_keysDown.begin(), _keysDown.end(), name) != _keysDown.end();
}

void Input::QueueTouch(int fingerId, TouchPhase phase, Vector2 position)
{
    // `ApplyTouches` works out Stationary by itself for fingers without events.
    if (phase == TouchPhase::Stationary)
    {
        return;
    }
    _queue.push_back(Queued{fingerId, phase, position});
}

void Input::QueueKey(const std::string& name, bool down)
{
    _keyQueue.emplace_back(name, down);
}

void Input::QueuePress(const std::string& objectName)
{
    _pressQueue.push_back(objectName);
}

void Input::QueueUICommand(UICommand command)
{
    _uiCommandQueue.push_back(command);
}

void Input::QueueDevice(InputDevice device)
{
    // When several devices queue within one frame, the last one wins.
    _queuedDevice = device;
    _deviceQueued = true;
}

void Input::PlayScript(InputScript script)
{
    _script = std::make_unique<InputScriptPlayer>(std::move(script));
}

void Input::ApplyTouches()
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

    // A finger shows one phase change per frame. An event that would hide the previous one (an end right after the
    // began, a new began right after an end) waits for the next frame, and so do that finger's later events.
    // Fingers are looked up by id, so that a script's thousand taps at one moment cost linear time.
    std::vector<Queued> later;
    std::unordered_set<int> deferredFingers;
    // Holds indices into `_touches`. They stay right because the loop below only appends; the
    // ended touches were erased before.
    std::unordered_map<int, std::size_t> touchOf;
    for (std::size_t i = 0; i < _touches.size(); ++i)
    {
        touchOf.emplace(_touches[i].fingerId, i);
    }
    auto defer = [&](const Queued& q)
    {
        later.push_back(q);
        deferredFingers.insert(q.fingerId);
    };
    for (const Queued& q : _queue)
    {
        // Once one event waits, the finger's later ones must too, or they would overtake it.
        if (deferredFingers.count(q.fingerId) != 0)
        {
            later.push_back(q);
            continue;
        }
        auto found = touchOf.find(q.fingerId);
        auto it =
            found == touchOf.end() ? _touches.end() : _touches.begin() + static_cast<std::ptrdiff_t>(found->second);
        bool endedNow = it != _touches.end() && (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled);
        if (q.phase == TouchPhase::Began)
        {
            // A finger that ended this frame must show its end before it lands again. A Began for
            // a finger still down is dropped.
            if (endedNow)
            {
                defer(q);
            }
            else if (it == _touches.end())
            {
                // Only a finger landing while no other is listed counts as primary; one that ended
                // this frame is still listed.
                _primaryPressed = _primaryPressed || _touches.empty();
                touchOf.emplace(q.fingerId, _touches.size());
                _touches.push_back(Touch{q.fingerId, TouchPhase::Began, q.position, Vector2::zero()});
            }
            continue;
        }
        if (it == _touches.end() || endedNow)
        {
            continue;
        }
        // A tap queued as Began and Ended shows Began in this frame and Ended in the next.
        if ((q.phase == TouchPhase::Ended || q.phase == TouchPhase::Canceled) && it->phase == TouchPhase::Began)
        {
            defer(q);
            continue;
        }
        // Several moves add up: x going 10, 14, 20 in one frame gives a delta of 4 + 6 = 10. A
        // finger that began this frame takes the new position but keeps its Began phase.
        it->deltaPosition = it->deltaPosition + (q.position - it->position);
        it->position = q.position;
        if (q.phase == TouchPhase::Ended || q.phase == TouchPhase::Canceled)
        {
            it->phase = q.phase;
        }
        else if (it->phase == TouchPhase::Stationary)
        {
            it->phase = TouchPhase::Moved;
        }
    }
    // Waiting events stand at the front of the next frame's queue, ahead of anything queued from
    // now on.
    _queue = std::move(later);
}

void Input::OnSceneLoaded(Scene& scene)
{
    if (_script)
    {
        const std::vector<std::string>& names = _engine.sceneManager().buildList();
        const int index = scene.buildIndex();
        // A scene outside the build list is reported with an empty list name beside its own name.
        const bool listed = index >= 0 && index < static_cast<int>(names.size());
        _script->SceneLoaded(listed ? names[static_cast<std::size_t>(index)] : std::string(), scene.name());
    }
}

void Input::BeginFrame(float)
{
    if (_script)
    {
        // Comes first so that what the script queues still counts in this frame.
        _script->Advance(*this, _engine.time().unscaledTimeAsDouble());
    }
    ApplyTouches();
    _keysDown.clear();
    // Key changes, unlike touches, are all applied in one frame: a press and release together
    // leave the key in `_keysDown` but not in `_keysHeld`.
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
    _presses = std::move(_pressQueue);
    // A moved-from vector has no guaranteed contents, hence the explicit clear.
    _pressQueue.clear();
    _uiCommands = std::move(_uiCommandQueue);
    _uiCommandQueue.clear();
    if (_deviceQueued)
    {
        _lastDevice = _queuedDevice;
        _deviceQueued = false;
    }
}

// The constant exists only for the registration its initialiser makes. Systems with an order below
// 10 are created, and so called, before this one.
[[maybe_unused]] static const bool inputRegistered =
    EngineSystemRegistry::Register(10, [](Engine& e) { return std::make_unique<Input>(e); });

} // namespace Wistmoor::Platform
