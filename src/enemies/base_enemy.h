#pragma once

#include "platform/assets/asset.h"

namespace Wistmoor::Platform
{
class Reflector;
}

namespace Wistmoor::Enemies
{

/// The settings shared by every patrolling enemy of one kind. Distances in units, speeds in units per second, times in
/// seconds, angles in degrees.
class BaseEnemy : public Platform::Asset
{
public:
    /// Number of the kind; the player's attack animation is the trigger "EnemyAttack" followed by it.
    int typeId = 0;
    /// Switches to `runSpeed` when the enemy turns aggressive.
    bool canRun = true;
    float walkSpeed = 0;
    /// Agent angular speed while patrolling; the body turn factor per physics step (1 or more turns at once).
    float walkTurnSpeed = 0;
    float runSpeed = 0;
    float runTurnSpeed = 0;
    /// Speed gained per second while speeding up, units per second² (a rate despite its name).
    float AccelerationTime = 0;
    /// Speed lost per second while slowing down, units per second².
    float DeAccelerationTime = 0;
    /// Full angle of the view cone; also the spot angle of the cone light.
    float fieldOfView = 0;
    /// Radius of the trigger sphere, length of the view ray and range of the cone light.
    float viewDistance = 0;
    /// Its square is the threshold of the hearing measure.
    float hearingDistance = 0;
    /// Seconds before an aggro is re-examined; also how long the noise-heard state lingers.
    float aggroTime = 0;
    float pushedDownDuration = 0;
    /// Reach of the embrace; also the distance at which the last known position counts as reached.
    float embraceDistance = 0;
    /// Seconds between the start of an embrace and the attack.
    float embraceDelay = 0;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor::Enemies
