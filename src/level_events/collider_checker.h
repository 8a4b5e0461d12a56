#pragma once

#include "platform/scene/component.h"

#include <cstdint>
#include <string>

namespace Wistmoor
{

namespace Platform
{
class Reflector;
}

class EventManager;
class Movement;

/// Fires a named level event when something enters this object's trigger volume or collides with it, optionally
/// only for a tag and, for entries, only while the player moves faster than `ignoreState`; then goes quiet for
/// `delayTime` seconds, or for good when that is 0.
class ColliderChecker : public Platform::Component
{
public:
    /// The `tagName` that accepts any object.
    static constexpr const char* anyTag = "None";

    /// Whether the checker reacts at all; configuration sets it, each reaction clears it.
    bool isActive = false;
    /// True: react to entries into the trigger volume; false: react to solid collisions.
    bool isTrigger = false;
    /// The tag the other object must carry; "None" accepts any object.
    std::string tagName = anyTag;
    /// Set on the first reaction, never cleared.
    bool isColliding = false;
    /// Trigger entries with a tag: also require the player's movement state above `ignoreState`.
    bool checkMotionState = false;
    /// Quiet seconds after a reaction; 0 means the checker reacts only once.
    float delayTime = 0;
    std::string eventToFire = "CollisionPlaceholderEvent";
    /// The highest movement state that does not count (1 is sneaking).
    std::int32_t ignoreState = 1;
    /// The object that holds the level's `EventManager`.
    Platform::Ref<Platform::GameObject> eventManagerObj;
    /// Found at set-up.
    Platform::Ref<Platform::GameObject> player;
    Platform::Ref<EventManager> parentEventManager;
    Platform::Ref<Movement> playerMovement;

    /// Configures and activates the checker for the event `eName`, reacting only to objects tagged `tagString`.
    void SetUpColliderChecker(const std::string& eName, float dTime, bool triggerBool, Platform::GameObject* eManObj,
                              const std::string& tagString, bool checkMotion);

    /// Configures and activates the checker for the event `eName`, reacting to any object; `checkMotionState` is kept.
    void SetUpColliderChecker(const std::string& eName, float dTime, bool triggerBool, Platform::GameObject* eManObj)
    {
        SetUpColliderChecker(eName, dTime, triggerBool, eManObj, anyTag, checkMotionState);
    }

    bool IsColliding() const { return isColliding; }

    void SetTag(std::string tagString) { tagName = std::move(tagString); }

    void SetEventName(std::string eName) { eventToFire = std::move(eName); }

    /// Seconds of quiet after a reaction.
    void SetDelayTime(float delay) { delayTime = delay; }

    void SetEventManagerObject(Platform::GameObject* eManObj) { eventManagerObj = eManObj; }

    /// The end of the quiet time: reacts again.
    void ColCooldown() { isActive = true; }

    void Start() override;

    void OnTriggerEnter(Platform::Collider& other) override;

    void OnCollisionEnter(const Platform::Collision& collision) override;

    static void Reflect(Platform::Reflector& r);

private:
    void FindSceneLinks();
    void React();
};

} // namespace Wistmoor
