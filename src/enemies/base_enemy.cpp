/*
 * Binds the tuning values of an enemy kind to string keys and registers the asset type; it holds
 * no behaviour of its own and sets no limits on the values.
 */
#include "enemies/base_enemy.h"

#include "platform/reflection/type_registry.h"

namespace Wistmoor::Enemies
{

void BaseEnemy::Reflect(Platform::Reflector& r)
{
    r.Field("typeId", &BaseEnemy::typeId);
    r.Field("canRun", &BaseEnemy::canRun);
    r.Field("walkSpeed", &BaseEnemy::walkSpeed);
    r.Field("walkTurnSpeed", &BaseEnemy::walkTurnSpeed);
    r.Field("runSpeed", &BaseEnemy::runSpeed);
    r.Field("runTurnSpeed", &BaseEnemy::runTurnSpeed);
    // Keys are plain strings, so renaming a member does not rename its key, and changing a key
    // cuts off data stored under the old one.
    r.Field("AccelerationTime", &BaseEnemy::AccelerationTime);
    r.Field("DeAccelerationTime", &BaseEnemy::DeAccelerationTime);
    r.Field("fieldOfView", &BaseEnemy::fieldOfView);
    r.Field("viewDistance", &BaseEnemy::viewDistance);
    r.Field("hearingDistance", &BaseEnemy::hearingDistance);
    r.Field("aggroTime", &BaseEnemy::aggroTime);
    r.Field("pushedDownDuration", &BaseEnemy::pushedDownDuration);
    r.Field("embraceDistance", &BaseEnemy::embraceDistance);
    r.Field("embraceDelay", &BaseEnemy::embraceDelay);
}

WISTMOOR_REGISTER_ASSET(BaseEnemy);

} // namespace Wistmoor::Enemies
