// The enemy's senses: the view test, the cone light, hearing along the navigation path and close detection, and the
// two reactions they start.
#include "enemies/enemy.h"
#include "platform/animation/animator.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"
#include "player/movement.h"

namespace Wistmoor::Enemies
{

using namespace Platform;

bool Enemy::PlayerHeld() const
{
    const Movement* movement = _movement.get();
    return movement != nullptr && movement->GetIsAttacked();
}

void Enemy::Perception()
{
    ViewLightConeControl();
    // Right after an embrace began in the chase step the enemy is inactive and hears nothing. A player held by an
    // enemy is caught already: nobody notices them again until the checkpoint lets them go.
    if ((!_active && !_playerHeard) || PlayerHeld())
    {
        return;
    }
    // Without the move-state variable the enemy is deaf, but close detection still works.
    if (!_hearingDisabled)
    {
        const int moveState = playerMoveState->value;
        const float kindHearing = thisEnemy->hearingDistance;
        _hearingDistance = moveState == 2 ? kindHearing * hearingSensitivity : kindHearing;
        const float measure = HearingPathLength();
        if (measure < _calcHearingDist && moveState >= 2)
        {
            if (moveState == 3 && measure < _calcHearingDist * 0.5f && _playerHeard)
            {
                CutNoiseReactionShort();
                StartSequence("EnemyAggro", EnemyAggro());
            }
            _lastSighting = PlayerPosition();
            if (!_isAggro && !_playerHeard)
            {
                StartSequence("PlayerHeard", PlayerHeard());
            }
            return;
        }
    }
    if ((transform().position() - PlayerPosition()).sqrMagnitude() < _calcAlwaysHearDist)
    {
        _lastSighting = PlayerPosition();
        if (!_isAggro)
        {
            StartSequence("EnemyAggro", EnemyAggro());
        }
    }
}

float Enemy::HearingPathLength()
{
    const Vector3 from = transform().position();
    const Vector3 to = PlayerPosition();
    _path.ClearCorners();
    if (NavMeshAgent* agent = _navMeshAgent.get())
    {
        agent->CalculatePath(to, _path);
    }
    // The sum of squared segment lengths, not the square of the path length: around bends the enemy hears farther.
    float sum = 0;
    Vector3 previous = from;
    for (const Vector3& corner : _path.corners)
    {
        sum += (corner - previous).sqrMagnitude();
        previous = corner;
    }
    sum += (to - previous).sqrMagnitude();
    return sum;
}

void Enemy::ViewLightConeControl()
{
    Light* light = viewConeLight.get();
    if (light == nullptr || !playerMoveState)
    {
        return;
    }
    const Color wanted = _isAggro ? aggroConeColor : normalConeColor;
    if (!(light->color == wanted))
    {
        light->color = wanted;
    }
    GameObject& lightObject = light->gameObject();
    const int moveState = playerMoveState->value;
    if (moveState == 0 || moveState == 1)
    {
        if (!lightObject.activeSelf())
        {
            light->intensity = 0;
            lightObject.SetActive(true);
            StartSequence("LightConeFade", LightConeFade());
        }
    }
    else if (lightObject.activeSelf())
    {
        StopSequence("LightConeFade");
        lightObject.SetActive(false);
    }
}

Sequence Enemy::LightConeFade()
{
    // Steps of 1 every 0.05 s; the last step may pass the intensity the light had at creation.
    do
    {
        Light* light = viewConeLight.get();
        if (light == nullptr)
        {
            co_return;
        }
        light->intensity += 1;
        co_await _lightConeWait;
    } while (viewConeLight && viewConeLight->intensity < _lightConeIntensity);
}

void Enemy::OnTriggerStay(Collider& other)
{
    if (behaviourInactive || (!_playerHeard && (!_active || alwaysAggro)))
    {
        return;
    }
    if (_player && other.tag() == _player->tag)
    {
        _onTriggerStayActive = true;
        _inTriggerZone = true;
    }
}

void Enemy::OnTriggerExit(Collider& other)
{
    if (_player && other.tag() == _player->tag)
    {
        _inTriggerZone = false;
        _onTriggerStayActive = false;
    }
}

void Enemy::OnTriggerStayLoop()
{
    // Runs whatever the enemy is doing (reacting, embracing, lying down) as long as the player stayed in the sphere.
    if (!_onTriggerStayActive || !_player || !thisEnemy || PlayerHeld())
    {
        return;
    }
    const Vector3 d = PlayerPosition() - transform().position();
    if (!(Vector3::Angle(transform().forward(), d) < thisEnemy->fieldOfView * 0.5f))
    {
        return;
    }
    RaycastHit hit;
    const Vector3 eye = transform().position() + transform().up();
    if (Physics::Raycast(eye, d, hit, thisEnemy->viewDistance, _layerMask) && hit.collider != nullptr &&
        hit.collider->tag() == _player->tag)
    {
        if (_playerHeard)
        {
            CutNoiseReactionShort();
        }
        _lastSighting = PlayerPosition();
        if (!_isAggro)
        {
            StartSequence("EnemyAggro", EnemyAggro());
        }
        Report();
    }
}

bool Enemy::ChasesPlayer() const
{
    // A pushed-down enemy keeps its aggro flag while it lies, but gets up calm.
    const EnemyCondition now = condition();
    return now == EnemyCondition::Heard || now == EnemyCondition::Aggro || now == EnemyCondition::Embrace ||
           now == EnemyCondition::Attack;
}

bool Enemy::WouldNotice(Vector3 position) const
{
    if (behaviourInactive || !thisEnemy || !_player)
    {
        return false;
    }
    const Vector3 d = position - transform().position();
    if (d.sqrMagnitude() < minimumAlwaysDetectRange * minimumAlwaysDetectRange)
    {
        return true;
    }
    const float distance = d.magnitude();
    if (distance > thisEnemy->viewDistance ||
        !(Vector3::Angle(transform().forward(), d) < thisEnemy->fieldOfView * 0.5f))
    {
        return false;
    }
    // The view test's ray, from one unit up and as far as the player's body would be.
    RaycastHit hit;
    const Vector3 eye = transform().position() + transform().up();
    return !Physics::Raycast(eye, d, hit, distance, _layerMask) || hit.collider == nullptr ||
           hit.collider->tag() == _player->tag;
}

void Enemy::CutNoiseReactionShort()
{
    StopSequence("PlayerHeard");
    _playerHeard = false;
    _active = true;
    ResetTrigger("NoiseHeard");
    if (_condition == EnemyCondition::Heard)
    {
        _condition = Roaming();
    }
}

Sequence Enemy::PlayerHeard()
{
    _playerHeard = true;
    // The behaviour loop and the physics step pause; the agent keeps its last destination.
    _active = false;
    _lastSighting = PlayerPosition();
    SetTrigger("NoiseHeard");
    SoundCue(_enemySoundManager.get(), "Heard");
    if (ParticleSystem* particles = particleSystem.get())
    {
        particles->Play();
    }
    if (Roams())
    {
        _condition = EnemyCondition::Heard;
    }
    Report();
    co_await _animNoiseWait;

    if (!_isAggro)
    {
        StartSequence("EnemyAggro", EnemyAggro());
    }
    SetTrigger("Reset");
    _active = true;
    if (_condition == EnemyCondition::Heard)
    {
        _condition = Roaming();
    }
    Report();
    co_await _aggroWait;

    _playerHeard = false;
    Report();
}

Sequence Enemy::EnemyAggro()
{
    SoundCue(_enemySoundManager.get(), "Spotted");
    _isAggro = true;
    FollowAggro();
    Report();
    co_await _aggroWait;

    if (!_inTriggerZone)
    {
        SoundCue(_enemySoundManager.get(), "Hold");
        _isAggro = false;
        _destinationSet = false;
    }
    else if (!_isAggro)
    {
        _destinationSet = false;
    }
    FollowAggro();
    // Still aggressive with the player in the sphere: the pursuit goes on without a further time limit.
    Report();
}

} // namespace Wistmoor::Enemies
