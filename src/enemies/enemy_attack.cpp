// The enemy at close range: the embrace that kills, the push-down by the player, and the reset after a reload.
#include "enemies/enemy.h"
#include "platform/animation/animator.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/scene/scene.h"
#include "player/movement.h"

#include <string>

namespace Wistmoor::Enemies
{

using namespace Platform;

Sequence Enemy::EnemyHug()
{
    if (Movement* movement = _movement.get())
    {
        if (movement->GetIsAttacked())
        {
            // Another enemy holds the player: let the player through and try again at the next behaviour loop.
            CollisionWithPlayerSetter(false);
            co_return;
        }
        movement->SetIsAttacked(true);
        movement->Frozen(true);
        const Vector3 self = transform().position();
        Transform& player = movement->transform();
        player.LookAt(Vector3(self.x, player.position().y, self.z));
    }
    _active = false;
    if (NavMeshAgent* agent = _navMeshAgent.get())
    {
        agent->Stop();
    }
    _isHugging = true;
    SwitchState(2);
    transform().LookAt(PlayerPosition());
    _condition = EnemyCondition::Embrace;
    Report();
    co_await _attackWait;

    const float reach = thisEnemy ? thisEnemy->embraceDistance + 1 : 1;
    if ((transform().position() - PlayerPosition()).sqrMagnitude() < reach * reach)
    {
        if (Movement* movement = _movement.get())
        {
            movement->SetActive(false);
        }
        if (Light* light = viewConeLight.get())
        {
            light->gameObject().SetActive(false);
        }
        CollisionWithPlayerSetter(false);
        if (Animator* playerAnimator = _playerAnimator.get())
        {
            playerAnimator->SetTrigger("EnemyAttack" + std::to_string(thisEnemy ? thisEnemy->typeId : 0));
        }
        SetTrigger("Attack");
        SoundCue(_enemySoundManager.get(), "AttackPlayer");
        _condition = EnemyCondition::Attack;
        Report();
        co_await _animAttackWait;

        if (VoidEvent* died = playerDiedEvent.get())
        {
            TraceChannel(died->name().c_str());
            died->Raise();
        }
    }
    else if (Movement* movement = _movement.get())
    {
        // The player slipped out of reach during the delay: let go of them, or they would stay held for good.
        movement->Frozen(false);
        movement->SetIsAttacked(false);
    }

    if (NavMeshAgent* agent = _navMeshAgent.get())
    {
        agent->Resume();
    }
    _active = true;
    _isHugging = false;
    // The state stays 2 until the next behaviour loop switches it to running or walking.
    _isAggro = alwaysAggro;
    _condition = Roaming();
    Report();
}

void Enemy::PushDown()
{
    // `_active` keeps an embrace, a noise reaction and a second push-down from overlapping with this one.
    if (!thisEnemy || !_active)
    {
        return;
    }
    _active = false;
    if (NavMeshAgent* agent = _navMeshAgent.get())
    {
        agent->Stop();
    }
    CollisionWithPlayerSetter(false);
    SetTrigger("PushedDown");
    SoundCue(_enemySoundManager.get(), "PushedDown");
    if (Light* light = viewConeLight.get(); light != nullptr && pushDownLightIndication)
    {
        // The behaviour loop, which would recolour or hide it, does not run while the enemy is down.
        light->gameObject().SetActive(true);
        light->color = Color(0, 1, 0, 1);
    }
    StopAllSequences();
    if (Movement* movement = _movement.get())
    {
        movement->Frozen(false);
    }
    _condition = EnemyCondition::PushedDown;
    Report();
    StartSequence("PushDownDelay", PushDownDelay());
}

Sequence Enemy::PushDownDelay()
{
    co_await _pushedDownWait;

    if (Light* light = viewConeLight.get())
    {
        light->color = normalConeColor;
    }
    ResetTrigger("PushedDown");
    SoundCue(_enemySoundManager.get(), "GettingUp");
    if (NavMeshAgent* agent = _navMeshAgent.get())
    {
        agent->Resume();
    }
    _active = true;
    CollisionWithPlayerSetter(true);
    Report(EnemyCondition::GettingUp);
    if (alwaysAggro)
    {
        _isAggro = true;
    }
    else
    {
        _isAggro = false;
        _destinationSet = false;
    }
    _condition = Roaming();
    Report();
}

void Enemy::ResetEnemy()
{
    if (!behaviourInactive)
    {
        SetTrigger("Reset");
        StopAllSequences();
        if (NavMeshAgent* agent = _navMeshAgent.get())
        {
            agent->Resume();
        }
        ResetTrigger("PushedDown");
        ResetTrigger("GettingUp");
        ResetTrigger("Attack");
        // Collisions with the player stay off until the enemy's next push-down ends.
        CollisionWithPlayerSetter(false);
    }
    _onTriggerStayActive = false;
    _active = true;
    _timerRunning = false;
    _playerHeard = false;
    _isHugging = false;
    _destinationSet = false;
    if (Light* light = viewConeLight.get())
    {
        light->gameObject().SetActive(true);
    }
    _condition = Roaming();
    Report(EnemyCondition::Reset);
}

void Enemy::CollisionWithPlayerSetter(bool isColliding)
{
    GameObject* player = _player.get();
    if (player == nullptr)
    {
        return;
    }
    Collider* playerCollider = player->GetComponent<Collider>();
    Collider* ownCollider = GetComponent<Collider>();
    if (playerCollider != nullptr && ownCollider != nullptr)
    {
        Physics::IgnoreCollision(*playerCollider, *ownCollider, !isColliding);
    }
}

void Enemy::SetAlwaysAggro(bool isAggro)
{
    alwaysAggro = isAggro;
    _isAggro = isAggro;
    FollowAggro();
    Report();
}

void Enemy::SetAggro(bool _aggro)
{
    _isAggro = _aggro;
    FollowAggro();
    Report();
}

} // namespace Wistmoor::Enemies
