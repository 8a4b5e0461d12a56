/*
 * Carries out the player's interaction with an object: knocks an enemy down or pushes an object
 * along a track with two ends, and runs whichever event, animation, sound and noise are switched
 * on. Interact checks the locks, then calls DoAction directly or goes through PushAction, which
 * can refuse by distance, obstruction or angle. Awake has to run before that, because it decides
 * whether the object is an enemy and collects the references the later steps use. The once-only
 * lock and the cooldown share `_interacted`.
 */
#include "interaction/interactable.h"

#include "enemies/enemy.h"
#include "interaction/object_push.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_engine.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

namespace Wistmoor::Interaction
{

namespace
{

/// Without conditions a push is refused only within a degree of the track's perpendicular, where the side the
/// player stands on cannot be told apart.
constexpr float unconditionalPushAngle = 89;

// The way point a push heads for, handed to ObjectPush::Push as a plain int.
enum PushDirection
{
    noDirection = 0,
    towardWayPoint0 = 1,
    towardWayPoint1 = 2,
};

} // namespace

void Interactable::Awake()
{
    _player = scene().FindWithTag("Player");
    // Every layer but the enemies' one, so the obstruction ray passes through enemies. If that
    // layer had index 8, bit 8 would be the single cleared bit.
    _layerMask.value = ~(1 << Platform::Layers::NameToLayer("Enemies"));
    if (Enemies::Enemy* own = GetComponent<Enemies::Enemy>())
    {
        _isEnemy = true;
        // An enemy being pushed over makes no noise that would alarm the others.
        emitSound = false;
        // Replaces an enemy linked in the settings: the one on this very object is the one to be
        // pushed down.
        thisEnemy = own;
    }
    else
    {
        // A snapshot for HearingCheck: an enemy that is inactive in the hierarchy now, or is
        // created later, does not hear this object. The enemy branch needs no list because it has
        // just switched its noise off.
        _allEnemies.clear();
        for (Enemies::Enemy* enemy : scene().FindObjectsOfType<Enemies::Enemy>(true))
        {
            if (enemy->gameObject().activeInHierarchy())
            {
                _allEnemies.emplace_back(enemy);
            }
        }
    }
    _animator = GetComponent<Platform::Animator>();
    _objectPush = GetComponent<ObjectPush>();
    // Linked shared values are copied over the object's own settings once; the push checks read
    // the copies, not the variables.
    if (interactionDistance)
    {
        minDistance = interactionDistance->value;
    }
    if (interactionAngle)
    {
        angle = interactionAngle->value;
    }
    // With `checkIsMoving` the sound belongs to the push: ObjectPush receives the event here, and
    // DoAction does not post it.
    if (checkIsMoving && _objectPush && soundEvent.IsValid())
    {
        _objectPush->pushSoundEvent = soundEvent;
    }
}

void Interactable::Interact()
{
    // `toggleState` blocks once-only objects alone; on others it merely records that they have
    // been used. `_interacted` blocks both kinds, for good or until the cooldown ends.
    if ((interactableOnce && toggleState) || _interacted)
    {
        return;
    }
    if (pushable)
    {
        PushAction();
    }
    else
    {
        DoAction(noDirection);
    }
    // Also after a push the conditions refused: a player cannot hammer at an object to find the angle that works.
    if (useCooldown && !interactableOnce)
    {
        StartSequence("InteractionCooldown", InteractionCooldown());
    }
}

bool Interactable::PushConditionsHold(Platform::Vector3 toPlayer) const
{
    // Compared as squares, height included. The limit itself is refused: with `minDistance` 2, a
    // player exactly 2 away gives 4 >= 4.
    if (toPlayer.sqrMagnitude() >= minDistance * minDistance)
    {
        return false;
    }
    if (checkForObstructions)
    {
        // Any collider counts, the player's included: the ray only has to meet something within reach.
        const Platform::Vector3 origin = transform().position() + transform().up();
        if (!Platform::Physics::Raycast(origin, toPlayer, minDistance, _layerMask))
        {
            return false;
        }
    }
    return true;
}

// Each refusal returns before DoAction, so the event, animation, sound and noise are skipped too
// and a once-only object is not used up.
void Interactable::PushAction()
{
    Platform::GameObject* player = _player.get();
    if (player == nullptr)
    {
        return;
    }
    const Platform::Vector3 toPlayer = player->transform().position() - transform().position();
    // Handled before the track checks, since PushDown takes no direction and an enemy needs no
    // ObjectPush.
    if (_isEnemy)
    {
        if (interactConditions && !PushConditionsHold(toPlayer))
        {
            return;
        }
        DoAction(noDirection);
        return;
    }

    ObjectPush* push = _objectPush.get();
    if (push == nullptr)
    {
        Platform::Log::Error("Interaction Push Error: " + name() +
                             " is pushable but has no ObjectPush; add one with the two ends of its track.");
        return;
    }
    if (push->wayPoints.size() > 2)
    {
        Platform::Log::Info("Interaction Push Error: Please attach to waypoints using the 'Add Waypoint' button on " +
                            name());
        return;
    }
    // A list that is too short and an empty reference both end as null here, so one error covers
    // them.
    Platform::GameObject* end0 = push->wayPoints.size() == 2 ? push->wayPoints[0].get() : nullptr;
    Platform::GameObject* end1 = push->wayPoints.size() == 2 ? push->wayPoints[1].get() : nullptr;
    if (end0 == nullptr || end1 == nullptr)
    {
        Platform::Log::Error("Interaction Push Error: " + name() +
                             " needs two way points in its ObjectPush to be pushed along a track.");
        return;
    }

    if (interactConditions && !PushConditionsHold(toPlayer))
    {
        return;
    }
    const Platform::Vector3 track = end0->transform().position() - end1->transform().position();
    // A small a: the player stands on the way-point-0 side, so the push goes toward way point 1.
    const float a = Platform::Vector3::Angle(track, toPlayer);
    // The two angles add up to 180 degrees. With `angle` 60 the limit is 30: a = 20 pushes toward
    // way point 1, a = 170 gives b = 10 and pushes toward way point 0, and a = 90 is refused. If
    // the limit exceeds 90, both tests can pass and way point 1 wins.
    const float b = Platform::Vector3::Angle(-track, toPlayer);
    const float limit = interactConditions ? angle * 0.5f : unconditionalPushAngle;
    int dir = noDirection;
    if (a < limit)
    {
        dir = towardWayPoint1;
    }
    else if (b < limit)
    {
        dir = towardWayPoint0;
    }
    else
    {
        return;
    }
    DoAction(dir);
}

// Runs the enabled effects in turn; a missing animator or push component skips its own step and
// not the rest. `dir` matters to the ObjectPush branch alone.
void Interactable::DoAction(int dir)
{
    if (useEvents)
    {
        eventOnInteraction.Invoke();
    }
    if (pushable)
    {
        if (_isEnemy)
        {
            if (Enemies::Enemy* enemy = thisEnemy.get())
            {
                // PushDown returns early unless the enemy is active, for instance while it already
                // lies down; the steps below run all the same.
                enemy->PushDown();
            }
        }
        else if (ObjectPush* push = _objectPush.get())
        {
            push->Push(false, dir);
        }
    }
    if (useAnimation)
    {
        PlayAnimation();
    }
    if (playSound && !checkIsMoving && soundEvent.IsValid())
    {
        if (auto* audio = engine().GetSystem<Platform::AudioEngine>())
        {
            audio->PostEvent(soundEvent.id, &gameObject());
        }
    }
    if (emitSound)
    {
        HearingCheck();
    }
    if (interactableOnce)
    {
        _interacted = true;
    }
    toggleState = true;
}

void Interactable::PlayAnimation()
{
    Platform::Animator* animator = _animator.get();
    if (animator == nullptr)
    {
        Platform::Log::Error("Interaction Error: Animator missing on " + name());
        return;
    }
    // `animationState` true means the action animation was played last, so the default one is due.
    // Starting from false, the calls play action, default, action.
    if (switchBetweenAnimations)
    {
        animator->Play(animationState ? animationDefault : animationAction);
        animationState = !animationState;
    }
    else
    {
        animator->Play(animationAction);
    }
}

// Alarms the enemies whose walking distance to this object is below `soundEmitDistance`. The
// distance is measured to the object, but the sighting handed over is the player's position, hence
// the need for a player.
void Interactable::HearingCheck()
{
    Platform::GameObject* player = _player.get();
    if (player == nullptr || soundEmitDistance <= 0)
    {
        return;
    }
    const Platform::Vector3 here = transform().position();
    for (const auto& ref : _allEnemies)
    {
        Enemies::Enemy* enemy = ref.get();
        // GetHearing() returns true for an enemy that cannot hear. One that is always aggressive
        // has nothing to gain from the alarm.
        if (enemy == nullptr || enemy->GetHearing() || enemy->alwaysAggro)
        {
            continue;
        }
        Platform::NavMeshAgent* agent = enemy->getNavMeshAgent();
        if (agent == nullptr)
        {
            continue;
        }
        Platform::NavMeshPath path;
        agent->CalculatePath(here, path);
        // The walk an enemy would make to the noise: from where it stands, over the corners, to the object itself.
        float length = 0;
        Platform::Vector3 previous = enemy->transform().position();
        for (const Platform::Vector3& corner : path.corners)
        {
            length += Platform::Vector3::Distance(previous, corner);
            previous = corner;
        }
        length += Platform::Vector3::Distance(previous, here);
        // Plain units, unlike the squared sum of Enemy::HearingPathLength. An enemy 3 units from a
        // corner that is 4 units from the object has length 7 and misses a noise of reach 6, even
        // if the straight line is 5. Without corners the length is that straight line.
        if (length < soundEmitDistance)
        {
            // Straight to aggressive: no spotting cue, no second look after the aggro time, dormant or not.
            enemy->SetLastSighting(player->transform().position());
            enemy->SetAggro(true);
        }
    }
}

// Holds the lock for `interactCooldown` seconds. Interact does not start it for once-only objects,
// because its last step would clear the `_interacted` that DoAction set for good.
Platform::Sequence Interactable::InteractionCooldown()
{
    _interacted = true;
    co_await Platform::Wait{interactCooldown};
    _interacted = false;
}

// `toggleState` and `animationState` are listed beside the settings, so an object can begin as
// already used or with its default animation due next. The running lock `_interacted` is not
// listed.
void Interactable::Reflect(Platform::Reflector& r)
{
    r.Field("thisEnemy", &Interactable::thisEnemy);
    r.Field("interactionDistance", &Interactable::interactionDistance);
    r.Field("interactionAngle", &Interactable::interactionAngle);
    r.Field("minDistance", &Interactable::minDistance);
    r.Field("angle", &Interactable::angle);
    r.Field("soundEmitDistance", &Interactable::soundEmitDistance);
    r.Field("interactCooldown", &Interactable::interactCooldown);
    r.Field("minVelocityMagnitude", &Interactable::minVelocityMagnitude);
    r.Field("interactableOnce", &Interactable::interactableOnce);
    r.Field("pushable", &Interactable::pushable);
    r.Field("useEvents", &Interactable::useEvents);
    r.Field("useAnimation", &Interactable::useAnimation);
    r.Field("switchBetweenAnimations", &Interactable::switchBetweenAnimations);
    r.Field("animationState", &Interactable::animationState);
    r.Field("playSound", &Interactable::playSound);
    r.Field("interactConditions", &Interactable::interactConditions);
    r.Field("checkForObstructions", &Interactable::checkForObstructions);
    r.Field("emitSound", &Interactable::emitSound);
    r.Field("useCooldown", &Interactable::useCooldown);
    r.Field("checkIsMoving", &Interactable::checkIsMoving);
    r.Field("eventOnInteraction", &Interactable::eventOnInteraction);
    r.Field("animationDefault", &Interactable::animationDefault);
    r.Field("animationAction", &Interactable::animationAction);
    r.Field("toggleState", &Interactable::toggleState);
    r.Field("soundEvent", &Interactable::soundEvent);
    r.Method("Interact", &Interactable::Interact);
}

WISTMOOR_REGISTER_COMPONENT(Interactable);

} // namespace Wistmoor::Interaction
