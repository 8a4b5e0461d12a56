/*
 * Runs a stationary watcher as a small state machine of flags, driven by two clocks. A slow
 * distance check starts the appear and disappear sequences, while the physics step tests the view
 * and turns the body. Spotting clears `_active`, which stops the view test, and starts `Aggro`;
 * after its wait a second line-of-sight test leads either to `PlayerDied` or to `CancelAggro`.
 * `_isSpawned` gates the view test, and `_isChangingState` holds back the distance check. A
 * stopped sequence cannot clear its own flags, so `CancelAggro` and `ResetBig` do it.
 */
#include "enemies/big.h"

#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "platform/timing/time.h"
#include "player/movement.h"

namespace Wistmoor::Enemies
{

using namespace Platform;

namespace
{

/// Turn rates in degrees per second: toward a spotted player, and back to the facing at creation.
constexpr float chaseTurnRate = 85;
constexpr float returnTurnRate = 35;
/// Seconds the big enemy turns back after losing sight of the player.
constexpr float returnSeconds = 1.5f;

} // namespace

void Big::Awake()
{
    if (GameObject* player = scene().FindWithTag("Player"))
    {
        _player = player;
        _playerAnimator = player->GetComponent<Animator>();
        _playerMovement = player->GetComponent<Movement>();
    }
    _animator = GetComponent<Animator>();
    if (!_animator)
    {
        Log::Error("Big Sis Error: No animator on " + name());
    }
    // Layers outside these two can stop the sight ray, so colliders on the enemy layer do not
    // block the view.
    _layerMask.value = ~Layers::GetMask({"Enemies", "Ignore Raycast"});
    if (Light* light = fieldOfViewLight.get())
    {
        light->range = viewDistance;
        light->SetSpotAngle(fieldOfView);
    }
    _defaultRotation = transform().rotation();
    if (!visionGameObject)
    {
        Log::Error("Big Enemy Error: Vision gameobject missing, please attach one!");
    }
    // Without an animator or an eye the view test stays off; the test needs the eye's position and
    // axis.
    _active = _animator && visionGameObject;
    // Squared once so that the check can compare squared lengths without a root: 25 becomes 625.
    _calcActivationDist = spawnActivationDistance * spawnActivationDistance;
    _stateChangeWait = Wait{changeStateTime};
    _aggroTimeWait = Wait{aggroTime};
    _animTimeWait = Wait{animAttackTime};
}

void Big::Start()
{
    Repeat("DistanceCheckerLoop", 0.3f, 1, [this] { DistanceCheckerLoop(); });
}

void Big::DistanceCheckerLoop()
{
    // An appear or disappear in progress finishes first.
    if (!_player || _isChangingState)
    {
        return;
    }
    const float s = (transform().position() - _player->transform().position()).sqrMagnitude();
    // The gap of 5 keeps the big enemy from switching back and forth at the border. With 25 it
    // appears below 625 squared and hides above 900; at a distance of 27, squared 729, neither
    // branch runs and the present state stays.
    const float hide = spawnActivationDistance + 5;
    if (s < _calcActivationDist && !_isSpawned)
    {
        UpdateFOVLight(true, false);
        StopAllSequences();
        // Started after the stop, which would otherwise end this sequence as well.
        StartSequence("ChangeState", ChangeState(true));
    }
    else if (s > hide * hide && _isSpawned)
    {
        UpdateFOVLight(false, false);
        StopAllSequences();
        // On an inactive object no sequence is started; `_isSpawned` stays set, so a later check
        // can try to hide it again.
        if (gameObject().activeInHierarchy())
        {
            StartSequence("ChangeState", ChangeState(false));
        }
    }
}

void Big::FixedUpdate()
{
    if (_active)
    {
        if (_isSpawned)
        {
            if (!_lightOn)
            {
                UpdateFOVLight(true, false);
            }
            ViewTest();
        }
        else if (_lightOn)
        {
            UpdateFOVLight(false, false);
        }
    }

    Transform& t = transform();
    const float dt = time().deltaTime();
    // Turning needs both flags: `_isAggro` alone also holds after an attack, when `PlayerDied` has
    // set `_active` again.
    if (_isAggro && !_active && _player)
    {
        Quaternion target = Quaternion::LookRotation(_player->transform().position() - t.position());
        // Identity is taken to mean that there is no usable direction, and the present facing is
        // kept.
        if (target == Quaternion::identity())
        {
            target = t.rotation();
        }
        // At 85 degrees per second a step of 0.02 seconds turns the body by at most 1.7 degrees.
        t.SetRotation(Quaternion::RotateTowards(t.rotation(), target, chaseTurnRate * dt));
    }
    else if (_returnAnim)
    {
        t.SetRotation(Quaternion::RotateTowards(t.rotation(), _defaultRotation, returnTurnRate * dt));
    }
}

void Big::ViewTest()
{
    GameObject* eye = visionGameObject.get();
    if (!_player || eye == nullptr)
    {
        return;
    }
    const Vector3 d = _player->transform().position() - eye->transform().position();
    // With 65 the limit is (65 + 4) * 0.5 = 34.5 degrees to either side. The negated comparison
    // also rejects an angle that is not a number.
    if (!(Vector3::Angle(eye->transform().forward(), d) < (fieldOfView + 4) * 0.5f))
    {
        return;
    }
    if (PlayerInSight())
    {
        _active = false;
        // After an attack the view test runs again while `_isAggro` is still set, so a new
        // sighting starts no second sequence.
        if (!_isAggro)
        {
            StartSequence("Aggro", Aggro());
        }
        if (_lightOn)
        {
            UpdateFOVLight(true, true);
        }
    }
}

// Casts a ray from the eye toward the player and accepts it only if the collider it reports
// carries the player's tag, so an obstacle in between counts as cover. The angle plays no part
// here; `ViewTest` checks it beforehand, and `Aggro` leaves it out on purpose of its second test.
bool Big::PlayerInSight() const
{
    GameObject* eye = visionGameObject.get();
    if (!_player || eye == nullptr)
    {
        return false;
    }
    const Vector3 origin = eye->transform().position();
    RaycastHit hit;
    return Physics::Raycast(origin, _player->transform().position() - origin, hit, viewDistance, _layerMask) &&
           hit.collider != nullptr && hit.collider->tag() == _player->tag;
}

// Plays the appear or disappear cues at once but changes `_isSpawned` only after the wait. An
// appearing enemy therefore does not look for the player yet, while a disappearing one still does.
Sequence Big::ChangeState(bool isActive)
{
    _isChangingState = true;
    Animator* animator = _animator.get();
    if (isActive)
    {
        if (animator != nullptr)
        {
            animator->SetTrigger("Appearing");
        }
        SoundCue(enemySoundManager.get(), "GettingUp");
        Report("appearing");
    }
    else
    {
        if (animator != nullptr)
        {
            animator->SetTrigger("Disappearing");
        }
        SoundCue(enemySoundManager.get(), "PushedDown");
        Report("disappearing");
    }
    co_await _stateChangeWait;

    // A spotting during the change keeps the big enemy as the spotting left it.
    if (!_isAggro)
    {
        // Fetched from the reference again, since the pointer taken before the wait may be out of
        // date.
        if (Animator* a = _animator.get())
        {
            a->SetBool("Patrolling", isActive);
        }
        _isSpawned = isActive;
        Report(isActive ? "watching" : "hidden");
    }
    _isChangingState = false;
}

Sequence Big::Aggro()
{
    _isAggro = true;
    // Covers a spotting in the middle of a disappear: the enemy counts as present for the whole
    // aggro.
    _isSpawned = true;
    if (Animator* a = _animator.get())
    {
        a->SetBool("Patrolling", false);
        // Clears an appear trigger that is still pending, so that it cannot play after the
        // spotting.
        a->ResetTrigger("Appearing");
        a->SetTrigger("Spotted");
    }
    SoundCue(enemySoundManager.get(), "Spotted");
    Report("spotted");
    co_await _aggroTimeWait;

    // Any line of sight now kills, whatever the angle; cover in time cancels the attack.
    if (PlayerInSight())
    {
        StartSequence("PlayerDied", PlayerDied());
    }
    else
    {
        CancelAggro();
    }
}

Sequence Big::PlayerDied()
{
    if (Movement* movement = _playerMovement.get())
    {
        movement->Frozen(true);
        movement->SetActive(false);
    }
    _active = false;
    if (Animator* a = _animator.get())
    {
        a->SetTrigger("Attack");
    }
    if (Animator* playerAnimator = _playerAnimator.get())
    {
        playerAnimator->SetTrigger("BigAttack");
    }
    SoundCue(enemySoundManager.get(), "AttackPlayer");
    Report("attack");
    co_await _animTimeWait;

    if (VoidEvent* died = playerDiedEvent.get())
    {
        // Traced before the raise, so the channel's name comes ahead of whatever its listeners
        // trace.
        TraceChannel(died->name().c_str());
        died->Raise();
    }
    _active = true;
    _returnAnim = false;
    // `_isAggro` stays set until the reset after the player's death: no second attack.
}

void Big::CancelAggro()
{
    UpdateFOVLight(true, false);
    _active = true;
    _isAggro = false;
    _returnAnim = true;
    if (Animator* a = _animator.get())
    {
        a->SetBool("Patrolling", true);
        a->ResetTrigger("Spotted");
    }
    // Stopping a change of state half-way would leave it marked as changing for good, and the distance check would
    // never appear or hide it again.
    const bool wasChangingState = IsSequenceRunning("ChangeState");
    // `IsSequenceRunning` has to be asked before this stop, after which the answer would be lost.
    // The calling `Aggro` is among the sequences ended here and has no steps left after the call.
    StopAllSequences();
    if (wasChangingState)
    {
        _isChangingState = false;
    }
    // At 35 degrees per second, 1.5 seconds cover at most about 52.5 degrees of the way back.
    After("ReturnTimer", returnSeconds, [this] { ReturnTimer(); });
    Report("watching");
}

void Big::ReturnTimer()
{
    _returnAnim = false;
}

// Does nothing at all without an animator. Otherwise it clears the flags by hand, because the
// stopped sequences no longer can, and then hides the enemy through the usual disappear.
void Big::ResetBig()
{
    Animator* animator = _animator.get();
    if (animator == nullptr)
    {
        return;
    }
    StopAllSequences();
    _isAggro = false;
    _returnAnim = false;
    _isChangingState = false;
    if (visionGameObject)
    {
        _active = true;
    }
    animator->ResetTrigger("Appearing");
    animator->ResetTrigger("Attack");
    if (Animator* playerAnimator = _playerAnimator.get())
    {
        playerAnimator->ResetTrigger("BigAttack");
    }
    animator->SetBool("Patrolling", false);
    animator->SetTrigger("Reset");
    transform().SetRotation(_defaultRotation);
    Report("reset");
    if (gameObject().activeInHierarchy())
    {
        // Needs `_isAggro` cleared above: `ChangeState` skips its final step, and with it
        // `_isSpawned`, while an aggro is on.
        StartSequence("ChangeState", ChangeState(false));
    }
    // If the enemy still counts as spawned, the cleared flag makes the next `FixedUpdate` set the
    // normal cone colour again.
    UpdateFOVLight(false, false);
}

// Without a light it returns before touching the mesh or the flag, so the mesh colour does not
// change and `_lightOn` stays false.
void Big::UpdateFOVLight(bool on, bool aggro)
{
    Light* light = fieldOfViewLight.get();
    if (light == nullptr)
    {
        return;
    }
    if (!on)
    {
        // Only the flag: the light and the mesh keep their colour and stay on.
        _lightOn = false;
        return;
    }
    const Color c = aggro ? aggroConeColor : normalConeColor;
    light->color = c;
    if (MeshRenderer* mesh = VisionMesh.get())
    {
        mesh->material().SetColor("_Emission", c);
    }
    _lightOn = true;
}

void Big::Report(const char* state)
{
    TraceEnemyState(*this, state);
}

void Big::Reflect(Reflector& r)
{
    r.Field("VisionMesh", &Big::VisionMesh);
    r.Field("enemySoundManager", &Big::enemySoundManager);
    r.Field("fieldOfViewLight", &Big::fieldOfViewLight);
    r.Field("playerDiedEvent", &Big::playerDiedEvent);
    r.Field("visionGameObject", &Big::visionGameObject);
    r.Field("drawGizmos", &Big::drawGizmos);
    r.Field("spawnActivationDistance", &Big::spawnActivationDistance);
    r.Field("fieldOfView", &Big::fieldOfView);
    r.Field("viewDistance", &Big::viewDistance);
    r.Field("changeStateTime", &Big::changeStateTime);
    r.Field("aggroTime", &Big::aggroTime);
    r.Field("normalConeColor", &Big::normalConeColor);
    r.Field("aggroConeColor", &Big::aggroConeColor);
    r.Field("animAttackTime", &Big::animAttackTime);
    // Bound by name, unlike the other methods; the run-time flags and the player references are
    // not bound, and `Awake` finds the references anew.
    r.Method("ResetBig", &Big::ResetBig);
}

WISTMOOR_REGISTER_COMPONENT(Big);

} // namespace Wistmoor::Enemies
