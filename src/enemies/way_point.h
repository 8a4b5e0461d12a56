#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{
class Reflector;
}

namespace Wistmoor::Enemies
{

/// A patrol point of an enemy with its own wait and look direction; play reads only those two.
class WayPoint : public Platform::Component
{
public:
    /// Authoring only: the enemy that owns the point.
    Platform::Ref<Platform::GameObject> parentEnemy;
    /// Authoring only: the object that groups the points.
    Platform::Ref<Platform::GameObject> parentWayPoint;
    /// Authoring only: this object is that group.
    bool isParent = false;
    /// Seconds to wait here; 0 or less means no wait of its own.
    float specificWaitTime = 0;
    /// Yaw in degrees the enemy turns to while it waits here; exactly 0 keeps its facing.
    float enemyLookDirection = 0;
    /// Authoring only: a running number.
    int wayPointId = 0;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor::Enemies
