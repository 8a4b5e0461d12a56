#pragma once

#include "core/shared_variables.h"
#include "platform/audio/audio_types.h"
#include "platform/reflection/call_list.h"
#include "platform/scene/component.h"
#include "platform/scene/layers.h"
#include "platform/timing/sequence.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{
class Animator;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::Enemies
{
class Enemy;
}

namespace Wistmoor::Interaction
{

class ObjectPush;

/// Something in a level the player's push acts on: it fires scene callbacks, slides its object along a two-point
/// track (with an `ObjectPush`), pushes over the enemy it sits on, plays or alternates animation states, posts a
/// sound and alarms enemies within earshot along the navigation mesh. Every action that runs sets `toggleState`.
/// Distances in units, angles in degrees, times in seconds.
class Interactable : public Platform::Component
{
public:
    /// The enemy on this object; replaced on creation by the object's own `Enemy` when it has one.
    Platform::Ref<Enemies::Enemy> thisEnemy;
    /// When set, its value replaces `minDistance` on creation.
    Platform::Ref<FloatVariable> interactionDistance;
    /// When set, its value replaces `angle` on creation.
    Platform::Ref<FloatVariable> interactionAngle;
    /// With conditions the player must be nearer than this (strictly); also the length of the line-of-sight ray.
    float minDistance = 2;
    /// With conditions, the full angle of the cone behind a pushed object in which the player must stand.
    float angle = 90;
    /// Path length within which enemies hear the action; 0 or less: no enemy hears.
    float soundEmitDistance = 0;
    float interactCooldown = 1.5f;
    /// No effect in play.
    float minVelocityMagnitude = 0.005f;
    /// Usable once.
    bool interactableOnce = false;
    /// The action is a push: the object slides along its track, or the enemy is pushed down.
    bool pushable = false;
    /// Call `eventOnInteraction` on each action.
    bool useEvents = false;
    /// Play an animation state on each action.
    bool useAnimation = false;
    /// Alternate between `animationAction` and `animationDefault`.
    bool switchBetweenAnimations = false;
    /// Which state plays next when alternating: false the action state, true the default state.
    bool animationState = false;
    /// Post `soundEvent` on each action.
    bool playSound = false;
    /// Apply the distance condition and, for objects, the angle condition.
    bool interactConditions = false;
    /// With conditions, the line-of-sight ray toward the player must hit something too.
    bool checkForObstructions = false;
    /// Enemies may hear the action; always off on an enemy's own interactable.
    bool emitSound = false;
    /// Block further use for `interactCooldown` seconds after each use.
    bool useCooldown = false;
    /// The sound belongs to the pushed object's movement: `soundEvent` becomes the push sound of the `ObjectPush`.
    bool checkIsMoving = false;
    Platform::CallList eventOnInteraction;
    std::string animationDefault;
    std::string animationAction;
    /// Set by every action that runs and never cleared in play; the save stores it, level events wait for it.
    bool toggleState = false;
    /// The action's sound; optional.
    Platform::AudioEventRef soundEvent;

    /// The push gesture's entry point: runs the action unless used up or cooling down.
    void Interact();

    /// The action toward push direction `dir` (0 none, 1 toward way point 0, 2 toward way point 1).
    void DoAction(int dir);

    /// Decides the push direction from where the player stands and the conditions, then runs the action.
    void PushAction();

    /// Alarms every listening enemy whose path to this object is shorter than `soundEmitDistance`.
    void HearingCheck();

    //--- Read-outs for tests and the level tools.

    bool isEnemy() const { return _isEnemy; }

    bool interacted() const { return _interacted; }

    void Awake() override;

    static void Reflect(Platform::Reflector& r);

private:
    Platform::Sequence InteractionCooldown();
    /// The distance and line-of-sight conditions of a push.
    bool PushConditionsHold(Platform::Vector3 toPlayer) const;
    void PlayAnimation();

    std::vector<Platform::Ref<Enemies::Enemy>> _allEnemies;
    Platform::Ref<Platform::GameObject> _player;
    Platform::Ref<Platform::Animator> _animator;
    Platform::Ref<ObjectPush> _objectPush;
    bool _isEnemy = false;
    bool _interacted = false;
    Platform::LayerMask _layerMask;
};

} // namespace Wistmoor::Interaction
