/*
 * Moves a patrolling enemy along its way points and lets it chase and embrace the player. `Awake`
 * gathers components and settings, and `Start` squares the distances and starts the repeating
 * loops, but only if `Awake` has set `_active`. `BehaviourLoop` takes the decisions ten times a
 * second: which way point comes next, when an embrace starts, when a chase ends. `FixedUpdate`
 * carries them out by turning the body, feeding the agent its chase destination and moving its
 * speed toward the target set by `SwitchState`. The two share `_isAggro`, `_state`,
 * `_lastSighting` and the rotation flags.
 */
#include "enemies/enemy.h"

#include "enemies/way_point.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"
#include "platform/timing/time.h"
#include "player/movement.h"

namespace Wistmoor::Enemies
{

using namespace Platform;

// Gathers what the enemy needs and leaves `_active` false if the player or the settings asset is
// missing; `Start` then starts no loops. Code after the early return may rely on both.
void Enemy::Awake()
{
    // Kept even when the set-up fails below, so that callers asking for the agent never get a missing one.
    _navMeshAgent = GetComponent<NavMeshAgent>();
    _player = scene().FindWithTag("Player");
    if (_player && thisEnemy)
    {
        if (!playerMoveState)
        {
            // Also switches off the cone light's object further down.
            _hearingDisabled = true;
            Log::Error("Enemy hearing and light FOV disabled: Player move state scriptable object not attached");
        }
        _layerMask.value = ~Layers::GetMask({"Enemies", "Ignore Raycast"});
        _playerAnimator = _player->GetComponent<Animator>();
        _active = true;
    }
    else
    {
        Log::Error("Enemy " + name() + " disabled: Player not found or scriptable object not attached!");
        return;
    }
    const BaseEnemy& kind = *thisEnemy;

    _thisCollider = GetComponent<SphereCollider>();
    _movement = _player->GetComponent<Movement>();
    if (SphereCollider* sphere = _thisCollider.get())
    {
        sphere->isTrigger = true;
        sphere->radius = kind.viewDistance;
    }

    if (NavMeshAgent* agent = _navMeshAgent.get())
    {
        agent->speed = kind.walkSpeed;
        agent->angularSpeed = kind.walkTurnSpeed;
    }
    _path = NavMeshPath();

    const std::size_t count = wayPoints.size();
    if (rotateAtWaypoints)
    {
        _wayPointRotations.assign(count, Vector3::zero());
    }
    // Both lists run parallel to `wayPoints`. An entry without a `WayPoint` component keeps its
    // zero, so the indices still match.
    _waitTimes.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
    {
        GameObject* point = wayPoints[i].get();
        WayPoint* wp = point != nullptr ? point->GetComponent<WayPoint>() : nullptr;
        if (wp == nullptr)
        {
            continue;
        }
        _waitTimes[i] = wp->specificWaitTime;
        if (rotateAtWaypoints)
        {
            _wayPointRotations[i] = Vector3(0, wp->enemyLookDirection, 0);
        }
    }

    if (Light* light = viewConeLight.get())
    {
        light->range = kind.viewDistance;
        light->color = normalConeColor;
        light->SetSpotAngle(kind.fieldOfView);
        _lightConeIntensity = light->intensity;
        if (_hearingDisabled)
        {
            light->gameObject().SetActive(false);
        }
    }

    _noWayPoints = wayPoints.empty();
    // An animator on this object replaces the one assigned from outside; without one the assigned
    // reference stays.
    if (Animator* own = GetComponent<Animator>())
    {
        _animator = own;
    }
    if (alwaysAggro)
    {
        _isAggro = true;
    }
    // Has to follow the `alwaysAggro` block, since `Roaming` reads `_isAggro`.
    _condition = Roaming();

    // Taken once: later changes to the kind's settings or to this component do not reach the waits.
    _aggroWait = Wait{kind.aggroTime};
    _attackWait = Wait{kind.embraceDelay};
    _pushedDownWait = Wait{kind.pushedDownDuration};
    // Half of the setting: an `animAttackTime` of 3 gives a wait of 1.5 seconds.
    _animAttackWait = Wait{animAttackTime * 0.5f};
    _animNoiseWait = Wait{animNoiseHeardTime};
}

void Enemy::Start()
{
    if (!_active)
    {
        return;
    }
    const BaseEnemy& kind = *thisEnemy;
    // The checks compare squared lengths, so the limits are squared here: a range of 3 is tested
    // as 9. Later changes to these settings do not reach the stored squares.
    _calcActivationDist = activationDistance * activationDistance;
    _calcAlwaysHearDist = minimumAlwaysDetectRange * minimumAlwaysDetectRange;
    _calcEmbraceDist = kind.embraceDistance * kind.embraceDistance;
    _calcHearingDist = kind.hearingDistance * kind.hearingDistance;
    _calcWayPointDist = wayPointReachRange * wayPointReachRange;

    Report();
    if (activateOnDistance)
    {
        // Checks at once and then every 8 seconds, so waking or falling asleep can come up to 8
        // seconds after the player crosses the limit.
        Repeat("DistanceActivationChecker", 0, 8, [this] { DistanceActivationChecker(); });
    }
    Repeat("CustomUpdate", 0.5f, 0.7f, [this] { CustomUpdate(); });
    Repeat("OnTriggerStayLoop", 4, 0.1f, [this] { OnTriggerStayLoop(); });
    // The loops start at different delays; this one first runs after a second, so patrol and chase
    // decisions begin then.
    Repeat("BehaviourLoop", 1, 0.1f, [this] { BehaviourLoop(); });
}

// Records the state and sets a target speed: 0 walks, 1 runs, 2 stops. For 0 and 1 the agent's
// speed does not jump; `FixedUpdate` moves it to the target step by step. Only 2 acts on the speed
// directly.
void Enemy::SwitchState(int state)
{
    _state = state;
    // Cleared first, so the early return for a kind that cannot run leaves the speed as it is. The
    // state is already recorded by then, which keeps `BehaviourLoop` from calling again on each
    // run.
    _accelerating = false;
    const BaseEnemy* kind = thisEnemy.get();
    NavMeshAgent* agent = _navMeshAgent.get();
    if (state == 2)
    {
        _targetSpeed = 0;
        if (agent != nullptr)
        {
            agent->speed = 0;
        }
        // Makes `BehaviourLoop` and `FixedUpdate` return at once. Switching to state 0 or 1 does
        // not set `_active` again.
        _active = false;
    }
    else if (state == 1)
    {
        if (kind == nullptr || !kind->canRun)
        {
            return;
        }
        _targetSpeed = kind->runSpeed;
        if (agent != nullptr)
        {
            agent->angularSpeed = kind->runTurnSpeed;
        }
        SoundCue(_enemySoundManager.get(), "Onset");
    }
    else if (state == 0)
    {
        if (kind != nullptr)
        {
            _targetSpeed = kind->walkSpeed;
            if (agent != nullptr)
            {
                agent->angularSpeed = kind->walkTurnSpeed;
            }
        }
    }
    else
    {
        Log::Error("Enemy Error: trying to switch to state that doesn't exist!'");
    }
    _accelerating = true;
}

// Chooses between patrol and chase, then runs the perception and reports a changed condition.
// Without aggro it looks for arrival at the current way point and sends the agent on; with aggro
// it looks for the player within embrace reach.
void Enemy::BehaviourLoop()
{
    if (behaviourInactive || !_active || !_player)
    {
        return;
    }
    const Vector3 position = transform().position();
    if (!_isAggro)
    {
        const int count = static_cast<int>(wayPoints.size());
        // A way point index from a save may lie outside the list; such an enemy stands until it is set right.
        if (!_noWayPoints && !alwaysAggro && _currentWayPoint >= 0 && _currentWayPoint < count)
        {
            // Switching only on a change matters: each call restarts the acceleration, and state 1
            // also plays a sound.
            if (_state != 0)
            {
                SwitchState(0);
            }
            GameObject* point = wayPoints[static_cast<std::size_t>(_currentWayPoint)].get();
            if (point != nullptr && (position - point->transform().position()).sqrMagnitude() < _calcWayPointDist)
            {
                if (rotateAtWaypoints)
                {
                    // Lets `FixedUpdate` turn the body to the way point's look direction. During a
                    // wait the index stays on this point, so its own direction is used.
                    _rotatingAtWp = true;
                }
                else
                {
                    _isRotating = false;
                }
                UpdatePathRoutine();
            }
            // The index is tested again because `UpdatePathRoutine` may have changed it. A point
            // without a wait clears `_destinationSet` in the call above, so the enemy heads on in
            // the same run; with a wait this happens after `WaitTimer`.
            if (!_destinationSet && _currentWayPoint >= 0 && _currentWayPoint < count)
            {
                if (GameObject* next = wayPoints[static_cast<std::size_t>(_currentWayPoint)].get())
                {
                    if (NavMeshAgent* agent = _navMeshAgent.get())
                    {
                        agent->SetDestination(next->transform().position());
                    }
                }
                _rotatingAtWp = false;
                _destinationSet = true;
                _isRotating = true;
            }
        }
    }
    else
    {
        // Left alone during an embrace, so that the run speed and its sound do not come back in
        // the middle of it.
        if (!_isHugging && _state != 1)
        {
            SwitchState(1);
        }
        _isRotating = true;
        if ((position - PlayerPosition()).sqrMagnitude() < _calcEmbraceDist)
        {
            if (!_isHugging)
            {
                StartSequence("EnemyHug", EnemyHug());
            }
        }
        else if ((position - _lastSighting).sqrMagnitude() < _calcEmbraceDist && !alwaysAggro)
        {
            // The last known position is reached and the player is not there: back to the patrol.
            _destinationSet = false;
            _isAggro = false;
            FollowAggro();
        }
    }
    Perception();
    Report();
}

// Picks the next way point on arrival. With `useWaitTime` it only schedules `WaitTimer`, which
// advances later and wraps around whatever `loopWaypointRoutine` says. Otherwise it loops or walks
// the list back and forth.
void Enemy::UpdatePathRoutine()
{
    const int count = static_cast<int>(wayPoints.size());
    if (count == 0)
    {
        return;
    }
    if (useWaitTime)
    {
        // `BehaviourLoop` calls here on each run while the enemy stands at the point; without this
        // test each call would schedule another timer.
        if (_timerRunning)
        {
            return;
        }
        const bool known = _currentWayPoint >= 0 && _currentWayPoint < count;
        const float t = known ? _waitTimes[static_cast<std::size_t>(_currentWayPoint)] : 0.0f;
        if (t > 0)
        {
            After("WaitTimer", t, [this] { WaitTimer(); });
        }
        else if (useGlobalWaitTime)
        {
            After("WaitTimer", waitTime, [this] { WaitTimer(); });
        }
        // Without a wait of its own and without the global one no call comes: the enemy stays here for good.
        _timerRunning = true;
        return;
    }
    if (loopWaypointRoutine)
    {
        // With three points, index 2 leads to (2 + 1) % 3 = 0.
        _currentWayPoint = (_currentWayPoint + 1) % count;
    }
    else if (_goingReversePath)
    {
        // Each end is visited twice in a row: the turn keeps the index once.
        if (_currentWayPoint - 1 < 0)
        {
            _goingReversePath = false;
        }
        else
        {
            --_currentWayPoint;
        }
    }
    else if (_currentWayPoint + 1 > count - 1)
    {
        _goingReversePath = true;
    }
    else
    {
        ++_currentWayPoint;
    }
    _destinationSet = false;
}

// Ends a wait and advances the index. It does not look at `behaviourInactive`, so the index can
// move on while the enemy sleeps; the agent gets the new destination once `BehaviourLoop` works
// again.
void Enemy::WaitTimer()
{
    _timerRunning = false;
    _destinationSet = false;
    const int count = static_cast<int>(wayPoints.size());
    if (count > 0)
    {
        _currentWayPoint = (_currentWayPoint + 1) % count;
    }
}

// Sleeping stops the sequences but not the repeating loops, which check the flag on each run. With
// `activateOnDistance` the next distance check can overrule the value set here.
void Enemy::BehaviourInactive(bool isInactive)
{
    behaviourInactive = isInactive;
    if (isInactive)
    {
        StopAllSequences();
    }
    Report();
}

// Turns the body, updates the chase destination and changes the speed, in this order. The
// destination is renewed at each step because the player keeps moving.
void Enemy::FixedUpdate()
{
    if (behaviourInactive || !_active || !_player)
    {
        return;
    }
    NavMeshAgent* agent = _navMeshAgent.get();
    Transform& t = transform();
    if (_isRotating && agent != nullptr)
    {
        Quaternion target = t.rotation();
        if (!_rotatingAtWp || _isAggro)
        {
            Vector3 along = agent->velocity().normalized();
            // A normalized velocity has length 1 or is zero, so this separates moving from
            // standing; a standing enemy keeps its facing.
            if (along.sqrMagnitude() >= 1e-10f)
            {
                target = Quaternion::LookRotation(along);
            }
        }
        else if (_currentWayPoint >= 0 && _currentWayPoint < static_cast<int>(_wayPointRotations.size()))
        {
            Quaternion look = Quaternion::Euler(_wayPointRotations[static_cast<std::size_t>(_currentWayPoint)]);
            // A zero entry gives identity and stands for no look direction, so the present facing
            // stays.
            if (!(look == Quaternion::identity()))
            {
                target = look;
            }
        }
        // The angular speed is the interpolation factor of one step: 1 or more turns the body onto the target at once.
        t.SetRotation(Quaternion::Slerp(t.rotation(), target, Mathf::Clamp01(agent->angularSpeed)));
    }

    if (alwaysAggro)
    {
        // Wins over a heard position, which would otherwise hold `_lastSighting` still during a
        // chase.
        _lastSighting = PlayerPosition();
    }
    if (_isAggro)
    {
        // While the noise-heard state lasts the chase heads for the heard position, not the player.
        if (!_playerHeard)
        {
            _lastSighting = PlayerPosition();
        }
        if (agent != nullptr)
        {
            agent->SetDestination(_lastSighting);
        }
    }

    if (_accelerating && _state != 2 && agent != nullptr && thisEnemy)
    {
        const float dt = time().deltaTime();
        const float v = agent->speed;
        // The last step may pass the target; the speed is kept as it lands until the next state switch.
        if (v < _targetSpeed)
        {
            // Example: speed 5.9, target 6, rate 8 and a step of 0.02 seconds give 5.9 + 0.16 =
            // 6.06, which reaches the target and ends the ramp.
            agent->speed = v + thisEnemy->AccelerationTime * dt;
            if (agent->speed >= _targetSpeed)
            {
                _accelerating = false;
            }
        }
        else if (v > _targetSpeed)
        {
            agent->speed = v - thisEnemy->DeAccelerationTime * dt;
            if (agent->speed <= _targetSpeed)
            {
                _accelerating = false;
            }
        }
    }
}

// Feeds the animator the speed the agent really moves at, not its limit. `_active` is not asked,
// so an enemy stopped by state 2 still updates; a sleeping one keeps the last value.
void Enemy::CustomUpdate()
{
    if (behaviourInactive)
    {
        return;
    }
    if (NavMeshAgent* agent = _navMeshAgent.get())
    {
        _speed = agent->velocity().magnitude();
    }
    if (Animator* animator = _animator.get())
    {
        animator->SetFloat("Speed", _speed);
    }
}

// Puts the enemy to sleep beyond `activationDistance` and wakes it within; exactly at the limit
// nothing changes.
void Enemy::DistanceActivationChecker()
{
    if (!_player)
    {
        return;
    }
    const float s = (transform().position() - PlayerPosition()).sqrMagnitude();
    if (s < _calcActivationDist && behaviourInactive)
    {
        behaviourInactive = false;
    }
    else if (s > _calcActivationDist && !behaviourInactive)
    {
        // Asleep, the enemy keeps its flags; the timers and a pending way-point wait go on.
        behaviourInactive = true;
        StopAllSequences();
    }
    Report();
}

void Enemy::SetTrigger(const char* trigger)
{
    if (Animator* animator = _animator.get())
    {
        animator->SetTrigger(trigger);
    }
}

void Enemy::ResetTrigger(const char* trigger)
{
    if (Animator* animator = _animator.get())
    {
        animator->ResetTrigger(trigger);
    }
}

// Without a player it returns the enemy's own position, which makes the distance zero. Callers
// that measure reach test `_player` first, or a missing player would count as within reach.
Vector3 Enemy::PlayerPosition() const
{
    GameObject* player = _player.get();
    return player != nullptr ? player->transform().position() : transform().position();
}

const char* ConditionName(EnemyCondition condition)
{
    // In the order of the enum.
    static const char* const names[] = {"dormant", "patrol",     "heard",     "aggro", "embrace",
                                        "attack",  "pushedDown", "gettingUp", "reset"};
    // Checks the number of names, not their order, and relies on `Reset` being the last value; a
    // value added in the middle needs its name at the same place.
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<std::size_t>(EnemyCondition::Reset) + 1);
    return names[static_cast<int>(condition)];
}

EnemyCondition Enemy::Roaming() const
{
    return _isAggro ? EnemyCondition::Aggro : EnemyCondition::Patrol;
}

bool Enemy::Roams() const
{
    return _condition == EnemyCondition::Patrol || _condition == EnemyCondition::Aggro;
}

// Replaces only patrol and aggro, so a change of `_isAggro` during another condition, such as an
// embrace, does not overwrite it.
void Enemy::FollowAggro()
{
    if (Roams())
    {
        _condition = Roaming();
    }
}

// Traces only when the condition differs from the last one reported, so the loops can call it on
// each run without flooding the trace.
void Enemy::Report()
{
    if (_reported != condition())
    {
        Report(condition());
    }
}

// Records and traces a condition without storing it in `_condition`. If it differs from the
// lasting one, the next plain `Report` traces the lasting one again.
void Enemy::Report(EnemyCondition passing)
{
    _reported = passing;
    TraceEnemyState(*this, ConditionName(passing));
}

void Enemy::Reflect(Reflector& r)
{
    r.Field("particleSystem", &Enemy::particleSystem);
    r.Field("thisEnemy", &Enemy::thisEnemy);
    r.Field("playerDiedEvent", &Enemy::playerDiedEvent);
    r.Field("viewConeLight", &Enemy::viewConeLight);
    r.Field("playerMoveState", &Enemy::playerMoveState);
    r.Field("_enemySoundManager", &Enemy::_enemySoundManager);
    r.Field("_animator", &Enemy::_animator);
    r.Field("wayPoints", &Enemy::wayPoints);
    r.Field("parentWayPoint", &Enemy::parentWayPoint);
    r.Field("wayPointReachRange", &Enemy::wayPointReachRange);
    r.Field("hearingSensitivity", &Enemy::hearingSensitivity);
    r.Field("minimumAlwaysDetectRange", &Enemy::minimumAlwaysDetectRange);
    r.Field("pushDownLightIndication", &Enemy::pushDownLightIndication);
    r.Field("drawGizmos", &Enemy::drawGizmos);
    r.Field("useWaitTime", &Enemy::useWaitTime);
    r.Field("rotateAtWaypoints", &Enemy::rotateAtWaypoints);
    r.Field("loopWaypointRoutine", &Enemy::loopWaypointRoutine);
    r.Field("alwaysAggro", &Enemy::alwaysAggro);
    r.Field("normalConeColor", &Enemy::normalConeColor);
    r.Field("aggroConeColor", &Enemy::aggroConeColor);
    r.Field("animNoiseHeardTime", &Enemy::animNoiseHeardTime);
    r.Field("animAttackTime", &Enemy::animAttackTime);
    r.Field("useGlobalWaitTime", &Enemy::useGlobalWaitTime);
    r.Field("behaviourInactive", &Enemy::behaviourInactive);
    r.Field("activateOnDistance", &Enemy::activateOnDistance);
    r.Field("waitTime", &Enemy::waitTime);
    r.Field("activationDistance", &Enemy::activationDistance);

    // These methods can be reached by their string names, so a changed signature or string also
    // affects users outside the C++ callers.
    r.Method("SwitchState", &Enemy::SwitchState);
    r.Method("UpdatePathRoutine", &Enemy::UpdatePathRoutine);
    r.Method("WaitTimer", &Enemy::WaitTimer);
    r.Method("BehaviourInactive", &Enemy::BehaviourInactive);
    r.Method("ViewLightConeControl", &Enemy::ViewLightConeControl);
    r.Method("PushDown", &Enemy::PushDown);
    r.Method("CollisionWithPlayerSetter", &Enemy::CollisionWithPlayerSetter);
    r.Method("ResetEnemy", &Enemy::ResetEnemy);
    r.Method("SetIsActive", &Enemy::SetIsActive);
    r.Method("SetAlwaysAggro", &Enemy::SetAlwaysAggro);
    r.Method("SetAggro", &Enemy::SetAggro);
    r.Method("SetCurrentWaypoint", &Enemy::SetCurrentWaypoint);
}

WISTMOOR_REGISTER_COMPONENT(Enemy);

} // namespace Wistmoor::Enemies
