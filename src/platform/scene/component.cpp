/*
 * Forwards a component's requests to its game object, and through that to the scene and its
 * services. The object pointer is null until a GameObject takes the component, so apart from
 * SetEnabled and isActiveAndEnabled these methods must not be called from a component's
 * constructor. The scene is looked up on each call instead of being stored, which keeps it right
 * after an object moves to another scene.
 */
#include "platform/scene/component.h"

#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/timing/scheduler.h"

namespace Wistmoor::Platform
{

Component::~Component() = default;

Transform& Component::transform() const
{
    return _gameObject->transform();
}

const std::string& Component::name() const
{
    return _gameObject->name();
}

std::string Component::LogName() const
{
    return "'" + name() + "'";
}

const std::string& Component::tag() const
{
    return _gameObject->tag;
}

bool Component::CompareTag(const std::string& t) const
{
    return _gameObject->tag == t;
}

void Component::SetEnabled(bool enabled)
{
    if (_enabled == enabled)
    {
        return;
    }
    _enabled = enabled;
    // The flag is stored even when no hook can run yet; Scene::Activate reads it later, when the
    // object becomes active or the component gets its Awake.
    if (_gameObject == nullptr || !_gameObject->activeInHierarchy() || !_awoken)
    {
        return;
    }
    if (enabled)
    {
        _gameObject->scene().Activate(*this);
    }
    else
    {
        _gameObject->scene().Deactivate(*this);
    }
}

bool Component::isActiveAndEnabled() const
{
    return _enabled && _gameObject != nullptr && _gameObject->activeInHierarchy();
}

Scene& Component::scene() const
{
    return _gameObject->scene();
}

Engine& Component::engine() const
{
    return _gameObject->scene().engine();
}

Time& Component::time() const
{
    return scene().services().time;
}

void Component::StartSequence(const std::string& name, Sequence sequence)
{
    // Only the object's state counts here: a disabled component on an active object may still
    // start sequences.
    if (!_gameObject->activeInHierarchy())
    {
        Log::Error("Sequence \"" + name + "\" could not start: object '" + _gameObject->name() +
                   "' is inactive. Activate the object before starting its sequences.");
        return;
    }
    scene().services().sequences.Start(*this, name, std::move(sequence));
}

void Component::StopSequence(const std::string& name)
{
    scene().services().sequences.Stop(*this, name);
}

void Component::StopAllSequences()
{
    scene().services().sequences.StopAll(*this);
}

bool Component::IsSequenceRunning(const std::string& name) const
{
    return scene().services().sequences.IsRunning(*this, name);
}

void Component::After(const std::string& name, float seconds, std::function<void()> fn)
{
    // Unlike StartSequence this does not ask whether the object is active, and deactivation stops
    // sequences but leaves timers; the scene removes them when the component is destroyed.
    scene().services().timers.After(*this, name, seconds, std::move(fn));
}

void Component::Repeat(const std::string& name, float first, float period, std::function<void()> fn)
{
    scene().services().timers.Repeat(*this, name, first, period, std::move(fn));
}

void Component::CancelTimers(const std::string& name)
{
    scene().services().timers.Cancel(*this, name);
}

bool Component::IsTimerPending(const std::string& name) const
{
    return scene().services().timers.IsPending(*this, name);
}

} // namespace Wistmoor::Platform
