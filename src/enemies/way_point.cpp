/*
 * Makes the patrol point known to the type registry and lists its fields by name; the point holds
 * data and has no behaviour of its own.
 */
#include "enemies/way_point.h"

#include "platform/reflection/type_registry.h"

namespace Wistmoor::Enemies
{

void WayPoint::Reflect(Platform::Reflector& r)
{
    r.Field("parentEnemy", &WayPoint::parentEnemy);
    r.Field("parentWayPoint", &WayPoint::parentWayPoint);
    r.Field("isParent", &WayPoint::isParent);
    r.Field("specificWaitTime", &WayPoint::specificWaitTime);
    r.Field("enemyLookDirection", &WayPoint::enemyLookDirection);
    r.Field("wayPointId", &WayPoint::wayPointId);
}

WISTMOOR_REGISTER_COMPONENT(WayPoint);

} // namespace Wistmoor::Enemies
