/*
 * Turns one enemy's behaviour into sound: the cue methods post audio events on this object, and a
 * repeating timer feeds audio parameters. Each cue goes through Post, which drops it when its
 * switch is off, its event is not set or there is no audio engine. The timer starts in Awake only
 * if an Enemy sits on the same object; the cues do not depend on that. On each tick CustomUpdate
 * sends the distance of the nearest chasing enemy in the scene, then this enemy's own speed.
 */
#include "sound/enemy_sound_manager.h"

#include "enemies/enemy.h"
#include "platform/audio/audio_engine.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

#include <algorithm>

namespace Wistmoor::Sound
{

void EnemySoundManager::Awake()
{
    Enemies::Enemy* enemy = GetComponent<Enemies::Enemy>();
    if (enemy == nullptr)
    {
        return;
    }
    _thisEnemy = Platform::Ref<Enemies::Enemy>(enemy);
    // Started only once _thisEnemy is set, so an object without an Enemy never ticks and sends
    // neither parameter.
    Repeat("CustomUpdate", speedFirstSeconds, speedPeriodSeconds, [this] { CustomUpdate(); });
}

void EnemySoundManager::Spotted()
{
    Post(useSpot, spotEvent);
}

void EnemySoundManager::Hold()
{
    Post(useHold, holdEvent);
}

void EnemySoundManager::Onset()
{
    Post(useOnset, onsetEvent);
}

// Has no switch of its own: leaving attackingPlayerEvent unset is what silences it.
void EnemySoundManager::AttackPlayer()
{
    Post(true, attackingPlayerEvent);
}

void EnemySoundManager::PushedDown()
{
    Post(usePushedDown, pushedDownEvent);
}

void EnemySoundManager::GettingUp()
{
    Post(useGettingUp, gettingUpEvent);
}

void EnemySoundManager::Heard()
{
    Post(useHeard, heardEvent);
}

void EnemySoundManager::CustomUpdate()
{
    const Enemies::Enemy* enemy = _thisEnemy.get();
    Platform::AudioEngine* audio = Audio();
    // Both are looked up again on each tick, so a missing audio engine costs only that tick and
    // the timer keeps running.
    if (enemy == nullptr || audio == nullptr)
    {
        return;
    }
    if (chaseDistanceRTPC.IsValid())
    {
        audio->SetRTPCValue(chaseDistanceRTPC.id, ChaseDistance());
    }
    // Comes after the chase distance on purpose of order: useRtpc turns off the speed alone.
    if (!useRtpc || !speedRTPC.IsValid())
    {
        return;
    }
    // The speed is the one the enemy measured last (it measures on its own timer), not a fresh reading.
    if (useGlobalRtpcs)
    {
        audio->SetRTPCValue(speedRTPC.id, enemy->GetSpeed());
    }
    else
    {
        audio->SetRTPCValue(speedRTPC.name, enemy->GetSpeed());
    }
}

// noChaseDistance is both the result when nobody chases or no player exists and the upper limit.
// If it were 100, chasers at 30 and 140 would give 30, and one at 140 alone would give 100.
float EnemySoundManager::ChaseDistance() const
{
    const Platform::GameObject* player = scene().FindWithTag("Player");
    float nearest = noChaseDistance;
    if (player == nullptr)
    {
        return nearest;
    }
    const Platform::Vector3 at = player->transform().position();
    for (const Enemies::Enemy* e : scene().FindObjectsOfType<Enemies::Enemy>())
    {
        if (e->GetAggro())
        {
            nearest = std::min(nearest, Platform::Vector3::Distance(e->transform().position(), at));
        }
    }
    return nearest;
}

void EnemySoundManager::Post(bool use, const Platform::AudioEventRef& event)
{
    if (!use || !event.IsValid())
    {
        return;
    }
    if (Platform::AudioEngine* audio = Audio())
    {
        audio->PostEvent(event.id, &gameObject());
    }
}

Platform::AudioEngine* EnemySoundManager::Audio() const
{
    return engine().GetSystem<Platform::AudioEngine>();
}

// The names are separate strings, so renaming a member leaves its registered name unchanged. The
// timer intervals and noChaseDistance are not registered here.
void EnemySoundManager::Reflect(Platform::Reflector& r)
{
    r.Field("useRtpc", &EnemySoundManager::useRtpc);
    r.Field("useGlobalRtpcs", &EnemySoundManager::useGlobalRtpcs);
    r.Field("speedRTPC", &EnemySoundManager::speedRTPC);
    r.Field("chaseDistanceRTPC", &EnemySoundManager::chaseDistanceRTPC);
    r.Field("usePushedDown", &EnemySoundManager::usePushedDown);
    r.Field("useGettingUp", &EnemySoundManager::useGettingUp);
    r.Field("useOnset", &EnemySoundManager::useOnset);
    r.Field("useHold", &EnemySoundManager::useHold);
    r.Field("useSpot", &EnemySoundManager::useSpot);
    r.Field("attackingPlayerEvent", &EnemySoundManager::attackingPlayerEvent);
    r.Field("pushedDownEvent", &EnemySoundManager::pushedDownEvent);
    r.Field("gettingUpEvent", &EnemySoundManager::gettingUpEvent);
    r.Field("onsetEvent", &EnemySoundManager::onsetEvent);
    r.Field("holdEvent", &EnemySoundManager::holdEvent);
    r.Field("spotEvent", &EnemySoundManager::spotEvent);
    r.Field("useHeard", &EnemySoundManager::useHeard);
    r.Field("heardEvent", &EnemySoundManager::heardEvent);
    r.Method("Spotted", &EnemySoundManager::Spotted);
    r.Method("Hold", &EnemySoundManager::Hold);
    r.Method("Onset", &EnemySoundManager::Onset);
    r.Method("AttackPlayer", &EnemySoundManager::AttackPlayer);
    r.Method("PushedDown", &EnemySoundManager::PushedDown);
    r.Method("GettingUp", &EnemySoundManager::GettingUp);
    r.Method("Heard", &EnemySoundManager::Heard);
    r.Method("CustomUpdate", &EnemySoundManager::CustomUpdate);
}

WISTMOOR_REGISTER_COMPONENT(EnemySoundManager);

} // namespace Wistmoor::Sound
