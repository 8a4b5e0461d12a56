#pragma once

#include "platform/core/object.h"
#include "platform/timing/sequence.h"

#include <functional>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Collider;
class Collision;
class Engine;
class GameObject;
class Scene;
class Time;
class Transform;

/// The base of every component: it knows its object and transform and receives the engine's calls.
class Component : public Object
{
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *_gameObject; }

    Transform& transform() const;

    /// The object's name.
    const std::string& name() const;

    std::string LogName() const override;

    const std::string& tag() const;

    bool CompareTag(const std::string& tag) const;

    bool enabled() const { return _enabled; }

    /// Enables or disables the component; OnEnable and OnDisable follow when its object is active.
    void SetEnabled(bool enabled);

    /// Enabled, and its object is active in the hierarchy.
    bool isActiveAndEnabled() const;

    Scene& scene() const;

    Engine& engine() const;

    Time& time() const;

    template <class T>
    T* GetComponent() const;

    template <class T>
    std::vector<T*> GetComponents() const;

    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    template <class T>
    T* GetComponentInParent() const;

    //--- Engine calls, in creation order; see the frame order in engine.h.
    virtual void Awake() {}

    virtual void OnEnable() {}

    virtual void OnDisable() {}

    virtual void Start() {}

    virtual void Update() {}

    virtual void LateUpdate() {}

    virtual void FixedUpdate() {}

    virtual void OnTriggerEnter(Collider&) {}

    virtual void OnTriggerStay(Collider&) {}

    virtual void OnTriggerExit(Collider&) {}

    virtual void OnCollisionEnter(const Collision&) {}

    virtual void OnDestroy() {}

    //--- Timed sequences.

    /// Starts a sequence under a name; it runs at once up to its first wait. Refused on an inactive object.
    void StartSequence(const std::string& name, Sequence sequence);

    /// Ends every run of the named sequence on this component; the others go on.
    void StopSequence(const std::string& name);

    /// Ends every sequence of this component; its timers and delayed calls go on.
    void StopAllSequences();

    /// True while at least one run of the named sequence waits or runs.
    bool IsSequenceRunning(const std::string& name) const;

    //--- Delayed calls and repeating timers, in game time; they run while the component is disabled and end with it.

    /// Calls `fn` once after `seconds` of game time.
    void After(const std::string& name, float seconds, std::function<void()> fn);

    /// Calls `fn` after `first` seconds and then every `period` seconds (period > 0) of game time.
    void Repeat(const std::string& name, float first, float period, std::function<void()> fn);

    /// Cancels this component's pending delayed calls and timers of that name.
    void CancelTimers(const std::string& name);

    /// True while a delayed call or timer of that name is pending.
    bool IsTimerPending(const std::string& name) const;

    bool awoken() const { return _awoken; }

    bool started() const { return _started; }

private:
    friend class GameObject;
    friend class Scene;
    friend class SceneLoader;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    /// OnEnable was called and OnDisable not yet: keeps the two calls paired.
    bool _live = false;
};

} // namespace Wistmoor::Platform

#include "platform/scene/game_object.h"
