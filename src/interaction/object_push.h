#pragma once

#include "platform/audio/audio_types.h"
#include "platform/scene/component.h"

#include <vector>

namespace Wistmoor::Platform
{
class Reflector;
class Rigidbody;
} // namespace Wistmoor::Platform

namespace Wistmoor::Interaction
{

/// Slides a pushable object along a two-point track: each push is an impulse toward the end away from the player.
/// The body gets a mass of 100 kg and cannot turn; its motion after the impulse is left to physics.
class ObjectPush : public Platform::Component
{
public:
    /// Editor drawing switch; no effect in play.
    bool drawGizmos = true;
    /// Scale of the push impulse.
    float thrustAmount = 5;
    /// The two ends of the track: entry 0 and entry 1.
    std::vector<Platform::Ref<Platform::GameObject>> wayPoints;
    /// Authoring only: the object that groups the way points.
    Platform::Ref<Platform::GameObject> parentWayPoint;
    /// Posted on the object at each track push; the interactable may hand its sound over.
    Platform::AudioEventRef pushSoundEvent;

    /// With `ignoreWaypoints` an impulse along the object's forward axis; otherwise an impulse toward way point 0
    /// (dir 1) or way point 1 (dir 2) unless the object is within 1 unit of it. Needs the player and the body.
    void Push(bool ignoreWaypoints, int dir);

    void Awake() override;

    static void Reflect(Platform::Reflector& r);

private:
    Platform::Ref<Platform::Rigidbody> _thisRigidBody;
    Platform::Ref<Platform::GameObject> _player;
};

} // namespace Wistmoor::Interaction
