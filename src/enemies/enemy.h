#pragma once

#include "core/game_events.h"
#include "core/shared_variables.h"
#include "enemies/base_enemy.h"
#include "enemies/enemy_sounds.h"
#include "platform/math/math.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/layers.h"
#include "platform/timing/sequence.h"

#include <optional>
#include <vector>

namespace Wistmoor
{
class Movement;
}

namespace Wistmoor::Platform
{
class Animator;
class Collider;
class Light;
class NavMeshAgent;
class ParticleSystem;
class Reflector;
class SphereCollider;
} // namespace Wistmoor::Platform

namespace Wistmoor::Enemies
{

/// What a patrolling enemy is doing, as its trace names it. `Dormant` lies over the others: asleep, an enemy keeps
/// what it was doing. `GettingUp` and `Reset` pass at once: they are reported when they happen and never held.
enum class EnemyCondition
{
    Dormant,
    Patrol,
    Heard,
    Aggro,
    Embrace,
    Attack,
    PushedDown,
    GettingUp,
    Reset,
};

/// The trace's name of a condition: "dormant", "patrol", "heard", "aggro", "embrace", "attack", "pushedDown",
/// "gettingUp" or "reset".
const char* ConditionName(EnemyCondition condition);

/// A patrolling enemy: walks its way points on the navigation mesh, sees the player in a view cone shown by a spot
/// light, hears a walking or running player along the path, chases, embraces the player (which kills) and can be
/// pushed down. It sleeps while the player is farther than `activationDistance`. Distances in units, times in seconds.
class Enemy : public Platform::Component
{
public:
    //--- Settings.

    /// Played when the enemy hears the player; optional.
    Platform::Ref<Platform::ParticleSystem> particleSystem;
    /// The kind's settings; without them the enemy stays inert.
    Platform::Ref<BaseEnemy> thisEnemy;
    /// Raised when an embrace ends in the player's death.
    Platform::Ref<VoidEvent> playerDiedEvent;
    /// Spot light that shows the view cone; optional. Keep it on a child object: the enemy hides it by deactivating
    /// its object.
    Platform::Ref<Platform::Light> viewConeLight;
    /// The player's movement state (0 idle, 1 sneak, 2 walk, 3 run); without it hearing and the cone light are off.
    Platform::Ref<IntVariable> playerMoveState;
    /// The enemy's `Sound::EnemySoundManager`; optional (see `SoundCue`).
    Platform::Ref<Platform::Component> _enemySoundManager;
    /// The enemy's animation controller; replaced on creation by the one on the enemy's own object, if any.
    Platform::Ref<Platform::Animator> _animator;
    /// Patrol points in patrol order.
    std::vector<Platform::Ref<Platform::GameObject>> wayPoints;
    /// Authoring only: the object that groups the way points.
    Platform::Ref<Platform::GameObject> parentWayPoint;
    /// Distance (height included) at which a way point counts as reached.
    float wayPointReachRange = 1;
    /// Scales the hearing distance while the player walks (kept in `_hearingDistance`, not used by the test).
    float hearingSensitivity = 2;
    /// Straight-line distance within which the player is detected whatever they do.
    float minimumAlwaysDetectRange = 1.3f;
    /// The cone light shows green while the enemy is pushed down.
    bool pushDownLightIndication = true;
    /// Editor drawing switch; no effect in play.
    bool drawGizmos = true;
    bool useWaitTime = false;
    /// While waiting at a way point, turn to its look direction.
    bool rotateAtWaypoints = false;
    /// Patrol in a loop; false walks the list forward and back (ignored while `useWaitTime`: waits always loop).
    bool loopWaypointRoutine = true;
    /// Aggressive for good.
    bool alwaysAggro = false;
    Platform::Color normalConeColor{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    Platform::Color aggroConeColor{1, 0, 0, 1};
    /// Seconds of the noise-heard reaction before it turns into aggro.
    float animNoiseHeardTime = 2;
    /// Length of the attack animation; the embrace waits half of it before the death channel.
    float animAttackTime = 3;
    /// A way point without a wait of its own waits `waitTime`.
    bool useGlobalWaitTime = true;
    /// Dormant: no behaviour, physics step, speed report or trigger entry. Every enemy starts dormant.
    bool behaviourInactive = true;
    /// Wake and sleep by the distance to the player, checked at once and then every 8 s.
    bool activateOnDistance = true;
    float waitTime = 0;
    float activationDistance = 65;

    //--- Operations.

    /// Sets the movement state: 0 walking, 1 running (only when the kind can run), 2 stopped; others are an error.
    void SwitchState(int state);

    /// The patrol step when the current way point is reached: wait, or go on to the next point.
    void UpdatePathRoutine();

    /// The end of a way-point wait: on to the next point in list order.
    void WaitTimer();

    /// Sets `behaviourInactive`; true also ends every running sequence of the enemy.
    void BehaviourInactive(bool isInactive);

    /// Colours, shows or hides the cone light by the player's movement state.
    void ViewLightConeControl();

    /// The hearing measure: the sum of the squared lengths of the segments enemy, path corners, player (units²).
    float HearingPathLength();

    /// Knocks the enemy down for `pushedDownDuration`; only while it is active.
    void PushDown();

    /// false: the player's and the enemy's first colliders ignore each other; true: they collide again.
    void CollisionWithPlayerSetter(bool isColliding);

    /// Returns the enemy to an active state with nothing pending; aggro, state and way point are left to the caller.
    void ResetEnemy();

    void SetIsActive(bool isActive) { _active = isActive; }

    /// Sets `alwaysAggro` and the aggro flag together.
    void SetAlwaysAggro(bool isAggro);

    bool GetIsActive() const { return _active; }

    /// True when the enemy cannot hear.
    bool GetHearing() const { return _hearingDisabled; }

    Platform::NavMeshAgent* getNavMeshAgent() const { return _navMeshAgent.get(); }

    void SetAggro(bool _aggro);

    bool GetAggro() const { return _isAggro; }

    int GetCurrentWaypoint() const { return _currentWayPoint; }

    void SetCurrentWaypoint(int index) { _currentWayPoint = index; }

    void SetLastSighting(Platform::Vector3 location) { _lastSighting = location; }

    Platform::Vector3 GetLastSighting() const { return _lastSighting; }

    /// The agent's speed as measured every 0.7 s, units per second.
    float GetSpeed() const { return _speed; }

    /// 0 walking, 1 running, 2 stopped.
    int GetState() const { return _state; }

    /// Awake and after the player: chasing (not while lying pushed down), reacting to their noise or holding them.
    bool ChasesPlayer() const;

    /// Awake and, standing as it does now, sure to catch a player who stands still at `position`: nearer than
    /// `minimumAlwaysDetectRange`, or inside the view distance and cone with nothing but the player in the way.
    bool WouldNotice(Platform::Vector3 position) const;

    //--- Read-outs for the level tools and tests.

    bool isHugging() const { return _isHugging; }

    bool playerHeard() const { return _playerHeard; }

    bool inTriggerZone() const { return _inTriggerZone; }

    bool accelerating() const { return _accelerating; }

    float targetSpeed() const { return _targetSpeed; }

    float hearingDistance() const { return _hearingDistance; }

    /// What the enemy is doing now: `Dormant` while `behaviourInactive`, else the condition it last entered.
    EnemyCondition condition() const { return behaviourInactive ? EnemyCondition::Dormant : _condition; }

    //--- Engine calls.

    void Awake() override;

    void Start() override;

    void FixedUpdate() override;

    void OnTriggerStay(Platform::Collider& other) override;

    void OnTriggerExit(Platform::Collider& other) override;

    static void Reflect(Platform::Reflector& r);

private:
    void BehaviourLoop();
    void Perception();
    void OnTriggerStayLoop();
    void CustomUpdate();
    void DistanceActivationChecker();
    /// Ends the noise-heard reaction early; `EnemyAggro` is started by the caller where it should be.
    void CutNoiseReactionShort();
    /// The player is held by an enemy's embrace (this one's or another's), from its start to the checkpoint reload.
    bool PlayerHeld() const;
    void SetTrigger(const char* trigger);
    void ResetTrigger(const char* trigger);
    Platform::Vector3 PlayerPosition() const;
    /// The roaming condition that the aggro flag gives: `Aggro` or `Patrol`.
    EnemyCondition Roaming() const;
    /// True while nothing holds the enemy: it patrols or chases.
    bool Roams() const;
    /// Follows a change of the aggro flag while the enemy roams; a reaction that holds it keeps its condition.
    void FollowAggro();
    /// Emits the enemy's condition to the trace when it changed since the last one emitted.
    void Report();
    /// Emits a passing condition, whatever was emitted before.
    void Report(EnemyCondition passing);

    Platform::Sequence PlayerHeard();
    Platform::Sequence EnemyAggro();
    Platform::Sequence LightConeFade();
    Platform::Sequence EnemyHug();
    Platform::Sequence PushDownDelay();

    Platform::Ref<Platform::GameObject> _player;
    Platform::Ref<Platform::Animator> _playerAnimator;
    Platform::Ref<Movement> _movement;
    Platform::Ref<Platform::NavMeshAgent> _navMeshAgent;

    bool _active = false;
    bool _timerRunning = false;
    bool _destinationSet = false;
    bool _isRotating = false;
    bool _isAggro = false;
    bool _playerHeard = false;
    bool _noWayPoints = false;
    bool _isHugging = false;
    bool _rotatingAtWp = false;
    bool _inTriggerZone = false;
    bool _accelerating = false;
    bool _hearingDisabled = false;
    bool _goingReversePath = false;
    bool _onTriggerStayActive = false;
    Platform::NavMeshPath _path;
    Platform::Vector3 _lastSighting;
    std::vector<Platform::Vector3> _wayPointRotations;
    Platform::Ref<Platform::SphereCollider> _thisCollider;
    Platform::LayerMask _layerMask;
    Platform::Wait _lightConeWait{0.05f};
    Platform::Wait _aggroWait;
    Platform::Wait _attackWait;
    Platform::Wait _pushedDownWait;
    Platform::Wait _animAttackWait;
    Platform::Wait _animNoiseWait;
    int _currentWayPoint = 0;
    int _state = 0;
    std::vector<float> _waitTimes;
    float _targetSpeed = 0;
    float _hearingDistance = 0;
    float _lightConeIntensity = 0;
    float _speed = 0;
    float _calcEmbraceDist = 0;
    float _calcAlwaysHearDist = 0;
    float _calcWayPointDist = 0;
    float _calcHearingDist = 0;
    float _calcActivationDist = 0;

    // What the enemy is doing, set at every transition of the flags above (which still drive the behaviour).
    EnemyCondition _condition = EnemyCondition::Patrol;
    std::optional<EnemyCondition> _reported;
};

} // namespace Wistmoor::Enemies
