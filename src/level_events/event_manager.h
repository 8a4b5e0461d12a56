#pragma once

#include "core/game_events.h"
#include "platform/reflection/call_list.h"
#include "platform/scene/component.h"
#include "platform/timing/sequence.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Wistmoor
{

namespace Platform
{
class Reflector;
}

/// What sets a level event off.
enum class myFuncEnum : std::int32_t
{
    /// Only a call of `Fire` with the event's name.
    ExternalFire = 0,
    /// Anything entering or hitting `thisGameObject` (through its `ColliderChecker`).
    OnCollision = 1,
    /// The same, by an object tagged `collisionTag`.
    OnCollisionWithTag = 2,
    /// `thisGameObject` no longer exists.
    OnObjectDestroy = 3,
    /// Time alone: every `delayForFire` + `fireCooldown` seconds, or once.
    TimedEvent = 4,
    /// `thisGameObject` is away from where it stood at set-up.
    OnObjectMoving = 5,
    /// Every object of `theseGameObjects` is turned to its angle of `specificRotations`.
    OnObjectsRotateDirection = 6,
    /// Every object of `theseGameObjects` has its interactable toggled on.
    OnInteractablesToggle = 7,
    /// The level's start.
    OnStart = 8,
};

/// One named level event: a name, a response bound in the scene and the trigger function that fires it.
struct ThisEventSystem
{
    /// Set once an event fired by name has called its response; cleared after its cooldown (never with cooldown 0).
    bool hasFired = false;
    /// Waits of `delayForFire` and `fireCooldown` seconds, made when the event is set up.
    Platform::Wait _delayForFire;
    Platform::Wait _coolDownDelay;
    /// The polling period of every watch.
    Platform::Wait _smallDelay{0.3f};
    /// The manager's own object, set when the event is set up.
    Platform::Ref<Platform::GameObject> attachedManager;
    /// Compared exactly, letter case included.
    std::string eventName;
    /// The operations called, in order, when the event fires.
    Platform::CallList eventToFire;
    myFuncEnum function = myFuncEnum::ExternalFire;
    /// The watched object of the collision, destroy and moving functions.
    Platform::Ref<Platform::GameObject> thisGameObject;
    /// The watched objects of the rotation and interactable functions.
    std::vector<Platform::Ref<Platform::GameObject>> theseGameObjects;
    /// The tag of `OnCollisionWithTag`.
    std::string collisionTag;
    /// Collision functions: true watches entries into a trigger volume, false solid collisions.
    bool isTrigger = true;
    /// `OnCollisionWithTag`: the player must also move faster than a sneak (see `ColliderChecker`).
    bool checkMotionState = false;
    /// Seconds.
    float fireCooldown = 0;
    /// Seconds.
    float delayForFire = 0;
    /// Whole degrees of heading, one per object of `theseGameObjects`.
    std::vector<std::int32_t> specificRotations;

    template <class V>
    void VisitFields(V& v)
    {
        v("hasFired", hasFired);
        v("attachedManager", attachedManager);
        v("eventName", eventName);
        v("eventToFire", eventToFire);
        v("function", function);
        v("thisGameObject", thisGameObject);
        v("theseGameObjects", theseGameObjects);
        v("collisionTag", collisionTag);
        v("isTrigger", isTrigger);
        v("checkMotionState", checkMotionState);
        v("fireCooldown", fireCooldown);
        v("delayForFire", delayForFire);
        v("specificRotations", specificRotations);
    }
};

/// The level's script: its named events, set up shortly after the level starts (at once when a saved game is being
/// restored), each watch run as a timed sequence of this component; and the helpers that responses commonly bind.
class EventManager : public Platform::Component
{
public:
    /// The level's events, in the order set in the scene.
    std::vector<ThisEventSystem> events;

    /// Starts the fire-by-name sequence of every event called exactly `eventName`; logs an error when none is.
    void Fire(std::string eventName);

    /// Puts the object tagged "Player" at `pointObj`'s position; nothing when either is missing.
    void PlayerTeleportToPoint(Platform::GameObject* pointObj);

    /// Loads the active scene again, by its build index, at the end of the frame.
    void ResetScene();

    /// Quits the game after this frame.
    void ExitGame();

    /// Raise a channel; nothing when no channel is given.
    void RaiseVoidEvent(VoidEvent* thisEvent);

    void RaiseFloatEvent(FloatEvent* thisEvent, float value);

    void RaiseIntEvent(IntEvent* thisEvent, int value);

    /// Sets every event up and fires the level-start ones; the first frame schedules it.
    void DelayedStart();

    void Start() override;

    static void Reflect(Platform::Reflector& r);

private:
    /// The event at `index`, or null when the list has shrunk since the sequence began.
    ThisEventSystem* EventAt(std::size_t index);
    void SetUpCollision(ThisEventSystem& e);
    void CallResponse(ThisEventSystem& e);

    /// Waits the event's delay and calls its response.
    Platform::Sequence FireAfterDelay(std::size_t index);
    /// `FireAfterDelay`, then waits the event's cooldown.
    Platform::Sequence FireThenCoolDown(std::size_t index);
    /// The event when it is still in the list and fires again after its cooldown; null when its watch ends.
    ThisEventSystem* Repeating(std::size_t index);

    Platform::Sequence ExternalFire(std::size_t index);
    Platform::Sequence OnObjectDestroy(std::size_t index);
    Platform::Sequence TimedEvent(std::size_t index);
    Platform::Sequence OnObjectMoving(std::size_t index);
    Platform::Sequence OnObjectsRotateDirection(std::size_t index);
    Platform::Sequence OnInteractablesToggle(std::size_t index);
};

} // namespace Wistmoor
