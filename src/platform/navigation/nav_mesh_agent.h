#pragma once

#include "platform/math/math.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{

class NavWorld;
class Reflector;

/// Walks its object over the scene's navigation mesh to a destination, steering around other agents. The agent
/// writes its position into the transform every frame; moving the transform in code puts the agent there.
class NavMeshAgent : public Component
{
public:
    /// Top speed in units per second.
    float speed = 3.5f;
    /// Degrees per second the body turns toward its walking direction (with `updateRotation`).
    float angularSpeed = 120;
    /// Units per second² to reach top speed and to brake.
    float acceleration = 8;
    /// The agent stops this many units short of its destination.
    float stoppingDistance = 0;
    /// Height of the object's origin above the mesh, in units.
    float baseOffset = 0;
    /// The agent turns its object; clear it to leave the body's rotation to game code.
    bool updateRotation = true;

    /// Heads for `target` (moved onto the mesh when it lies within the snap distance); false when it is off the mesh.
    bool SetDestination(Vector3 target);

    /// The target being walked to, or the current position when there is none.
    Vector3 destination() const;

    /// True while the agent walks to a destination it has not reached.
    bool hasPath() const;

    /// Units left along the path to the destination; 0 when there is none.
    float remainingDistance() const;

    /// Units per second, as the agent moved in the last frame.
    Vector3 velocity() const;

    bool isStopped() const { return _stopped; }

    /// Stops (true) where it is, keeping the destination, or walks on (false).
    void SetIsStopped(bool stopped);

    void Stop() { SetIsStopped(true); }

    void Resume() { SetIsStopped(false); }

    /// Puts the agent at the mesh point nearest to `position` and forgets its destination; false when `position`
    /// is not near the mesh.
    bool Warp(Vector3 position);

    /// Forgets the destination; the agent brakes to a stop.
    void ResetPath();

    /// Fills `path` from the agent's position to `target`; true when it reaches the target.
    bool CalculatePath(Vector3 target, NavMeshPath& path) const;

    /// True when the agent stands on the mesh.
    bool isOnNavMesh() const;

    void OnEnable() override;

    void OnDisable() override;

    static void Reflect(Reflector& r);

private:
    friend class NavWorld;
    NavWorld* _world = nullptr;
    int _crowdIndex = -1;
    bool _stopped = false;
    bool _hasDestination = false;
    Vector3 _destination;
    Vector3 _written;
    Vector3 _velocity;
    float _appliedSpeed = -1;
    float _appliedAcceleration = -1;
};

} // namespace Wistmoor::Platform
