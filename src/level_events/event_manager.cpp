/*
 * Runs a level's list of events by waiting for each entry's condition and then calling its
 * response. Start schedules DelayedStart, which walks the list, prepares the waits and, depending
 * on the entry's function, configures a ColliderChecker, starts a watch sequence or calls the
 * response directly. Collision and external events arrive later by name through Fire. Sequences
 * keep an index instead of a pointer, because a response may change the list while they wait. The
 * repeating watches share FireThenCoolDown for delay, response and cooldown, then ask Repeating
 * whether to go on.
 */
#include "level_events/event_manager.h"

#include "interaction/interactable.h"
#include "level_events/collider_checker.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/preferences.h"

#include <cmath>

namespace Wistmoor
{

namespace
{

// The constant exists for its initialiser, which registers the enum names during static
// initialisation; nothing reads the value itself.
[[maybe_unused]] const bool functionNames = []
{
    Platform::TypeRegistry::Instance().RegisterEnumNames<myFuncEnum>({{"ExternalFire", 0},
                                                                      {"OnCollision", 1},
                                                                      {"OnCollisionWithTag", 2},
                                                                      {"OnObjectDestroy", 3},
                                                                      {"TimedEvent", 4},
                                                                      {"OnObjectMoving", 5},
                                                                      {"OnObjectsRotateDirection", 6},
                                                                      {"OnInteractablesToggle", 7},
                                                                      {"OnStart", 8}});
    return true;
}();

/// The object's turn about the vertical in whole degrees, 0 to 359, truncated toward zero.
int Heading(const Platform::GameObject& object)
{
    float y = object.transform().eulerAngles().y;
    // A heading set to a whole number can come back from the rotation a few millionths short of it (43 reads as
    // 42.9999962); without the nudge truncation would turn it into the degree below.
    y += 1e-3f;
    int degrees = static_cast<int>(y);
    // The nudge can carry a heading past the full turn: 359.9995 becomes 360.0005, truncates to
    // 360 and is brought back to 0 here.
    return degrees >= 360 ? degrees - 360 : degrees;
}

} // namespace

void EventManager::Start()
{
    // Restoring a saved game starts the level at once; a normal start gives the scene a moment to settle first.
    const bool restoring = engine().preferences().GetInt("loadGameOnAwake") == 1;
    // Until this runs, the manager has started no watches and configured no checkers.
    After("DelayedStart", restoring ? 0.0f : 0.3f, [this] { DelayedStart(); });
}

void EventManager::DelayedStart()
{
    // Loops by index and reads the size on every pass, since a response called below may grow or
    // shrink the list, which would invalidate iterators.
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        ThisEventSystem& e = events[i];
        // An entry with neither a name nor a response counts as blank and gets no waits and no
        // watch.
        if (!e.eventName.empty() || !e.eventToFire.empty())
        {
            e.attachedManager = &gameObject();
            // The sequences wait on these prepared values, so changing delayForFire or
            // fireCooldown afterwards does not alter their timing.
            e._delayForFire = Platform::Wait{e.delayForFire};
            e._coolDownDelay = Platform::Wait{e.fireCooldown};
            switch (e.function)
            {
                case myFuncEnum::OnCollision:
                case myFuncEnum::OnCollisionWithTag:
                    SetUpCollision(e);
                    break;
                case myFuncEnum::OnObjectDestroy:
                    StartSequence("OnObjectDestroy", OnObjectDestroy(i));
                    break;
                case myFuncEnum::TimedEvent:
                    StartSequence("TimedEvent", TimedEvent(i));
                    break;
                case myFuncEnum::OnObjectMoving:
                    StartSequence("OnObjectMoving", OnObjectMoving(i));
                    break;
                case myFuncEnum::OnObjectsRotateDirection:
                    StartSequence("OnObjectsRotateDirection", OnObjectsRotateDirection(i));
                    break;
                case myFuncEnum::OnInteractablesToggle:
                    StartSequence("OnInteractablesToggle", OnInteractablesToggle(i));
                    break;
                // Neither needs a watch: ExternalFire entries wait for a call to Fire, and OnStart
                // is handled after the switch.
                case myFuncEnum::ExternalFire:
                case myFuncEnum::OnStart:
                    break;
            }
        }
        // A started sequence may have called a response that changed the list; look the event up again.
        if (i < events.size() && events[i].function == myFuncEnum::OnStart && !events[i].eventToFire.empty())
        {
            // Called directly, so delayForFire, fireCooldown and hasFired play no part in an
            // OnStart response.
            CallResponse(events[i]);
        }
    }
}

void EventManager::SetUpCollision(ThisEventSystem& e)
{
    Platform::GameObject* watched = e.thisGameObject.get();
    if (watched == nullptr)
    {
        Platform::Log::Error("EventSystem Error: No object attached for event " + e.eventName);
        return;
    }
    // An existing checker is reused, so one placed in the scene keeps its own ignoreState.
    ColliderChecker* checker = watched->GetComponent<ColliderChecker>();
    if (checker == nullptr)
    {
        checker = &watched->AddComponent<ColliderChecker>();
    }
    if (checker == nullptr)
    {
        Platform::Log::Error(e.eventName + " error: ColliderChecker script missing!");
        return;
    }
    // An entry already marked as fired leaves the checker unconfigured; one just added above
    // therefore stays inactive.
    if (e.hasFired)
    {
        return;
    }
    // Either way the checker reports back through Fire under eventName and uses fireCooldown as
    // its quiet time. The shorter call accepts any object; the longer one adds the tag and the
    // motion test.
    if (e.function == myFuncEnum::OnCollision)
    {
        checker->SetUpColliderChecker(e.eventName, e.fireCooldown, e.isTrigger, e.attachedManager.get());
    }
    else
    {
        checker->SetUpColliderChecker(e.eventName, e.fireCooldown, e.isTrigger, e.attachedManager.get(), e.collisionTag,
                                      e.checkMotionState);
    }
}

// Names need not be unique: every matching entry gets its own sequence. The entry's function is
// not checked, so a watched or timed event can be fired by name as well.
void EventManager::Fire(std::string eventName)
{
    bool found = false;
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        if (events[i].eventName == eventName)
        {
            found = true;
            StartSequence("ExternalFire", ExternalFire(i));
        }
    }
    if (!found)
    {
        Platform::Log::Error("EventManager Error: " + eventName +
                             " not found in events! Please note that event names are case sensitive.");
    }
}

void EventManager::CallResponse(ThisEventSystem& e)
{
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("levelEvent", Platform::Json{{"name", e.eventName}});
    }
    // The response may reach back into this list (fire another event, reload); it runs on a copy so that nothing it
    // does to the list can pull the calls out from under it.
    const Platform::CallList response = e.eventToFire;
    response.Invoke();
}

ThisEventSystem* EventManager::EventAt(std::size_t index)
{
    return index < events.size() ? &events[index] : nullptr;
}

//--- The watches. Each looks its event up again after every wait: a response may have changed the list meanwhile.

Platform::Sequence EventManager::ExternalFire(std::size_t index)
{
    co_await EventAt(index)->_delayForFire;
    ThisEventSystem* e = EventAt(index);
    if (e == nullptr)
    {
        co_return;
    }
    // Tested after the delay, which settles overlapping calls. With a delay of 1 second and a
    // cooldown of 3, a call at 0 responds at 1, while a call at 0.5 wakes at 1.5, finds the flag
    // set and calls nothing.
    if (!e->hasFired)
    {
        // Marked before the call, because the response may change the list and leave this pointer
        // invalid.
        e->hasFired = true;
        CallResponse(*e);
        e = EventAt(index);
        if (e == nullptr)
        {
            co_return;
        }
    }
    // Without a cooldown the flag stays set and the event is spent; a positive cooldown clears it
    // afterwards so the event can respond again.
    if (e->_coolDownDelay.seconds > 0)
    {
        co_await e->_coolDownDelay;
        if ((e = EventAt(index)) != nullptr)
        {
            e->hasFired = false;
        }
    }
}

// The shared tail of the watches. The caller has just looked the event up.
Platform::Sequence EventManager::FireAfterDelay(std::size_t index)
{
    co_await EventAt(index)->_delayForFire;
    if (ThisEventSystem* e = EventAt(index))
    {
        // Unlike ExternalFire, this neither reads nor sets hasFired; the calling watch decides how
        // often the response runs.
        CallResponse(*e);
    }
}

// A zero cooldown still waits a frame; `Repeating` then ends the watch.
Platform::Sequence EventManager::FireThenCoolDown(std::size_t index)
{
    co_await FireAfterDelay(index);
    if (ThisEventSystem* e = EventAt(index))
    {
        co_await e->_coolDownDelay;
    }
}

// Combines the test for another round with a fresh lookup: the result is the entry to continue
// with, or null when it is gone or has no positive cooldown.
ThisEventSystem* EventManager::Repeating(std::size_t index)
{
    ThisEventSystem* e = EventAt(index);
    return e != nullptr && e->_coolDownDelay.seconds > 0 ? e : nullptr;
}

Platform::Sequence EventManager::OnObjectDestroy(std::size_t index)
{
    ThisEventSystem* e = EventAt(index);
    if (e->hasFired)
    {
        Platform::Log::Info(e->eventName + " event already fired");
        co_return;
    }
    while (true)
    {
        co_await e->_smallDelay;
        if ((e = EventAt(index)) == nullptr)
        {
            co_return;
        }
        // The reference reads as empty once the object is destroyed. One that was never set looks
        // the same, so the event then fires after the first poll and its delay.
        if (!e->thisGameObject)
        {
            co_await FireAfterDelay(index);
            co_return;
        }
    }
}

Platform::Sequence EventManager::TimedEvent(std::size_t index)
{
    // The condition comes last, so the event fires at least once. With a delay of 2 and a cooldown
    // of 5, responses come about 2, 9 and 16 seconds after the sequence starts, as each round
    // includes both waits.
    do
    {
        co_await FireThenCoolDown(index);
    } while (Repeating(index) != nullptr);
}

Platform::Sequence EventManager::OnObjectMoving(std::size_t index)
{
    ThisEventSystem* e = EventAt(index);
    Platform::GameObject* watched = e->thisGameObject.get();
    if (watched == nullptr)
    {
        co_return;
    }
    // Never renewed: the event goes on firing for as long as the object stays away from here.
    const Platform::Vector3 noted = watched->transform().position();
    while (true)
    {
        co_await e->_smallDelay;
        // Both pointers are renewed after the wait; a removed entry or a destroyed object ends the
        // watch.
        if ((e = EventAt(index)) == nullptr || (watched = e->thisGameObject.get()) == nullptr)
        {
            co_return;
        }
        if (watched->transform().position() != noted)
        {
            // The cooldown spaces the repeats: for an object that has moved away for good, a delay
            // of 1 and a cooldown of 4 give a response roughly every 5 seconds, plus the polling
            // delay.
            co_await FireThenCoolDown(index);
            if ((e = Repeating(index)) == nullptr)
            {
                co_return;
            }
        }
    }
}

Platform::Sequence EventManager::OnObjectsRotateDirection(std::size_t index)
{
    ThisEventSystem* e = EventAt(index);
    if (e->theseGameObjects.empty() || e->specificRotations.empty())
    {
        co_return;
    }
    // Surplus angles are accepted: two objects with three angles pass, and the third angle is not
    // used.
    if (e->specificRotations.size() < e->theseGameObjects.size())
    {
        Platform::Log::Error("EventManager Error: event " + e->eventName + " has " +
                             std::to_string(e->specificRotations.size()) + " specificRotations for " +
                             std::to_string(e->theseGameObjects.size()) +
                             " theseGameObjects; give every object its angle.");
        co_return;
    }
    while (true)
    {
        co_await e->_smallDelay;
        if ((e = EventAt(index)) == nullptr)
        {
            co_return;
        }
        // The sizes are compared again because the lists may have changed during the wait; a false
        // result also keeps the loop from indexing past the angles.
        bool allTurned = e->specificRotations.size() >= e->theseGameObjects.size();
        for (std::size_t i = 0; allTurned && i < e->theseGameObjects.size(); ++i)
        {
            const Platform::GameObject* object = e->theseGameObjects[i].get();
            // Whole degrees must match exactly: 90 accepts headings from about 89.999 to just
            // under 90.999. A quarter turn the other way has to be given as 270, not -90, and a
            // missing object holds the event back.
            allTurned = object != nullptr && Heading(*object) == e->specificRotations[i];
        }
        if (allTurned)
        {
            co_await FireThenCoolDown(index);
            if ((e = Repeating(index)) == nullptr)
            {
                co_return;
            }
        }
    }
}

Platform::Sequence EventManager::OnInteractablesToggle(std::size_t index)
{
    ThisEventSystem* e = EventAt(index);
    // An empty list is refused because the test in the loop below starts from true and would be
    // met with nothing to check.
    bool complete = !e->theseGameObjects.empty();
    for (const auto& object : e->theseGameObjects)
    {
        complete = complete && object && object->GetComponent<Interaction::Interactable>() != nullptr;
    }
    if (!complete)
    {
        Platform::Log::Error("EventManager Error: array null or interactable script missing from some objects! " +
                             name());
        co_return;
    }
    while (true)
    {
        co_await e->_smallDelay;
        if ((e = EventAt(index)) == nullptr)
        {
            co_return;
        }
        bool allToggled = true;
        for (const auto& object : e->theseGameObjects)
        {
            // Looked up on each pass, since an object or its component may have gone during the
            // wait; a missing one counts as not toggled.
            const Interaction::Interactable* interactable =
                object ? object->GetComponent<Interaction::Interactable>() : nullptr;
            allToggled = allToggled && interactable != nullptr && interactable->toggleState;
        }
        if (allToggled)
        {
            // As toggleState is never cleared in play, a positive cooldown makes the event repeat
            // from here on; a cooldown of 0 gives a single response.
            co_await FireThenCoolDown(index);
            if ((e = Repeating(index)) == nullptr)
            {
                co_return;
            }
        }
    }
}

//--- Helpers for responses.

void EventManager::PlayerTeleportToPoint(Platform::GameObject* pointObj)
{
    Platform::GameObject* player = scene().FindWithTag("Player");
    if (pointObj == nullptr || player == nullptr)
    {
        return;
    }
    // Only the position is copied; the player keeps its own rotation.
    player->transform().SetPosition(pointObj->transform().position());
}

void EventManager::ResetScene()
{
    if (Platform::Scene* active = engine().activeScene())
    {
        // Loading the active scene's own build index is what makes this a restart.
        engine().sceneManager().LoadScene(active->buildIndex());
    }
}

void EventManager::ExitGame()
{
    engine().application().Quit();
}

// An event reference left unset is ignored, so a response can include this call without one; the
// float and int variants below follow the same rule.
void EventManager::RaiseVoidEvent(VoidEvent* thisEvent)
{
    if (thisEvent != nullptr)
    {
        thisEvent->Raise();
    }
}

void EventManager::RaiseFloatEvent(FloatEvent* thisEvent, float value)
{
    if (thisEvent != nullptr)
    {
        thisEvent->Raise(value);
    }
}

void EventManager::RaiseIntEvent(IntEvent* thisEvent, int value)
{
    if (thisEvent != nullptr)
    {
        thisEvent->Raise(value);
    }
}

void EventManager::Reflect(Platform::Reflector& r)
{
    r.Field("events", &EventManager::events);
    r.Method("Fire", &EventManager::Fire);
    r.Method("PlayerTeleportToPoint", &EventManager::PlayerTeleportToPoint);
    r.Method("ResetScene", &EventManager::ResetScene);
    r.Method("ExitGame", &EventManager::ExitGame);
    r.Method("RaiseVoidEvent", &EventManager::RaiseVoidEvent);
    // Reachable through reflection as well as from the timer; each call walks the whole list again
    // and starts another set of watches.
    r.Method("DelayedStart", &EventManager::DelayedStart);
}

WISTMOOR_REGISTER_COMPONENT(EventManager);

} // namespace Wistmoor
