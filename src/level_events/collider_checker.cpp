/*
 * Waits for a physics contact and passes it on as a named event to an EventManager. Set-up stores
 * the filter, finds the scene links and activates the checker. Trigger entries and solid
 * collisions have separate handlers, and isTrigger decides which of the two may act. Both end in
 * React, which fires the event, switches the checker off and, for a nonzero delay, schedules its
 * return.
 */
#include "level_events/collider_checker.h"

#include "core/shared_variables.h"
#include "level_events/event_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "player/movement.h"

namespace Wistmoor
{

// Overwrites the event, tag, delay and mode, so a checker holds one event at a time; ignoreState
// and isColliding keep their values.
void ColliderChecker::SetUpColliderChecker(const std::string& eName, float dTime, bool triggerBool,
                                           Platform::GameObject* eManObj, const std::string& tagString,
                                           bool checkMotion)
{
    eventManagerObj = eManObj;
    eventToFire = eName;
    tagName = tagString;
    delayTime = dTime;
    isTrigger = triggerBool;
    checkMotionState = checkMotion;
    isActive = true;
    // Must follow the assignments above, because the manager is looked up on the object just
    // stored in eventManagerObj.
    FindSceneLinks();
}

void ColliderChecker::FindSceneLinks()
{
    player = scene().FindWithTag("Player");
    playerMovement = player ? player->GetComponent<Movement>() : nullptr;
    parentEventManager = eventManagerObj ? eventManagerObj->GetComponent<EventManager>() : nullptr;
}

void ColliderChecker::Start()
{
    Platform::Collider* collider = GetComponent<Platform::Collider>();
    if (collider == nullptr)
    {
        // Any shape will do for a watch the scene did not give one: a unit box around the object's origin.
        collider = &gameObject().AddComponent<Platform::BoxCollider>();
    }
    // Only here: a checker configured after its first frame keeps whatever its collider already is.
    if (isTrigger)
    {
        collider->isTrigger = true;
    }
}

void ColliderChecker::OnTriggerEnter(Platform::Collider& other)
{
    // Contacts during the quiet time are dropped here, not kept for later.
    if (!isActive || !isTrigger)
    {
        return;
    }
    // The any-tag value skips the motion test along with the tag test, so checkMotionState matters
    // only with a specific tag.
    if (tagName != anyTag)
    {
        if (other.gameObject().tag != tagName)
        {
            return;
        }
        // Whichever tagged object entered, it is the player's movement that has to be fast enough.
        if (checkMotionState)
        {
            Movement* movement = playerMovement.get();
            // With the default ignoreState of 1, a movement state of 1 is refused and 2 passes. A
            // missing Movement or moveState counts as too slow.
            if (movement == nullptr || !movement->moveState || movement->moveState->value <= ignoreState)
            {
                return;
            }
        }
    }
    React();
}

void ColliderChecker::OnCollisionEnter(const Platform::Collision& collision)
{
    if (!isActive || isTrigger)
    {
        return;
    }
    // Solid collisions have no motion test; checkMotionState is not read here.
    if (tagName != anyTag && collision.gameObject().tag != tagName)
    {
        return;
    }
    React();
}

void ColliderChecker::React()
{
    isColliding = true;
    if (EventManager* manager = parentEventManager.get())
    {
        manager->Fire(eventToFire);
    }
    isActive = false;
    // With a delay of 2 the checker listens again after 2 seconds; with 0 nothing is scheduled and
    // it stays off until something sets isActive again.
    if (delayTime != 0)
    {
        After("ColCooldown", delayTime, [this] { ColCooldown(); });
    }
}

void ColliderChecker::Reflect(Platform::Reflector& r)
{
    r.Field("isActive", &ColliderChecker::isActive);
    r.Field("isTrigger", &ColliderChecker::isTrigger);
    r.Field("tagName", &ColliderChecker::tagName);
    r.Field("isColliding", &ColliderChecker::isColliding);
    r.Field("checkMotionState", &ColliderChecker::checkMotionState);
    r.Field("delayTime", &ColliderChecker::delayTime);
    r.Field("eventToFire", &ColliderChecker::eventToFire);
    r.Field("ignoreState", &ColliderChecker::ignoreState);
    r.Field("eventManagerObj", &ColliderChecker::eventManagerObj);
    r.Field("player", &ColliderChecker::player);
    r.Field("parentEventManager", &ColliderChecker::parentEventManager);
    r.Field("playerMovement", &ColliderChecker::playerMovement);
    r.Method("SetTag", &ColliderChecker::SetTag);
    r.Method("SetEventName", &ColliderChecker::SetEventName);
    r.Method("SetDelayTime", &ColliderChecker::SetDelayTime);
    r.Method("SetEventManagerObject", &ColliderChecker::SetEventManagerObject);
    r.Method("ColCooldown", &ColliderChecker::ColCooldown);
    r.Method("IsColliding", &ColliderChecker::IsColliding);
}

WISTMOOR_REGISTER_COMPONENT(ColliderChecker);

} // namespace Wistmoor
