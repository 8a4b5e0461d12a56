#pragma once

#include "core/shared_variables.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <string>

namespace Wistmoor::Platform
{
class Collider;
class Reflector;
class SphereCollider;
class TimelinePlayer;
} // namespace Wistmoor::Platform

namespace Wistmoor
{

class Movement;

/// A memory orb: takes the controls from a player who touches it, walks them into its centre, plays the memory
/// timeline among its children and, when the timeline ends, moves the game on to the next scene.
class VannickGoToScene : public Platform::Component
{
public:
    /// Only an orb with this set takes the player over.
    bool forceSwitch = false;
    /// The walk-in ends within the sphere's radius times this of the orb's centre.
    float timelineThreshold = 0.5f;
    /// Direction of the walk-in step (orb centre minus player, normalised; not flattened).
    Platform::Vector3 memoryDirection;
    /// The walk-in has ended.
    bool destinationReached = false;
    /// Tells the player's movement that the player is at an orb.
    Platform::Ref<BoolVariable> atOrbTrigger;

    /// The memory timeline's end: releases the player and loads the next scene (the next build index, or 0 after
    /// the last one, without a save-point coordinator).
    void MemoryTimeLineEnded();

    /// Loads the named scene of the build list; a name that is not in it is logged as an error and nothing loads.
    void GoToSceneWithName(std::string name);

    /// Clears `atOrbTrigger`.
    void SetOrbTrigger();

    void Start() override;

    void FixedUpdate() override;

    void OnTriggerEnter(Platform::Collider& other) override;

    Movement* movement() const;

    static void Reflect(Platform::Reflector& r);

private:
    void ReleasePlayer();
    Platform::Vector3 Centre() const;

    Platform::Ref<Platform::SphereCollider> _collider;
    Platform::Ref<Movement> _movement;
};

} // namespace Wistmoor
