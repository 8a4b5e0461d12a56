#pragma once

#include "platform/audio/audio_types.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{
class AudioEngine;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::Enemies
{
class Enemy;
}

namespace Wistmoor::Sound
{

/// An enemy's sound cues (spotting, giving up, running, attacking, being pushed down, getting up), each posted on
/// this object when its switch is on and its event is set; beside a patrolling enemy it also feeds the enemy's speed,
/// and how close the nearest chasing enemy is to the player, into game parameters.
class EnemySoundManager : public Platform::Component
{
public:
    /// Seconds from creation to the first speed update, and between updates.
    static constexpr float speedFirstSeconds = 0.3f;
    static constexpr float speedPeriodSeconds = 0.7f;

    /// Feed the enemy's speed into `speedRTPC`.
    bool useRtpc = false;
    /// Address `speedRTPC` by its reference rather than by its name; both write the global value.
    bool useGlobalRtpcs = false;
    /// The enemy's speed in units per second, as a global game parameter.
    Platform::AudioParameterRef speedRTPC;
    /// Units from the player to the nearest aggressive enemy of the scene (`noChaseDistance` while none is), as a
    /// global game parameter. Every manager writes the same value, so it does not matter which wrote last.
    Platform::AudioParameterRef chaseDistanceRTPC;
    static constexpr float noChaseDistance = 100;
    bool usePushedDown = true;
    bool useGettingUp = true;
    bool useOnset = true;
    bool useHold = true;
    bool useSpot = true;
    bool useHeard = true;
    /// Always posted when set: no switch turns the attack off.
    Platform::AudioEventRef attackingPlayerEvent;
    /// Pushed down, or for the big enemy disappearing.
    Platform::AudioEventRef pushedDownEvent;
    /// Getting up, or for the big enemy showing itself.
    Platform::AudioEventRef gettingUpEvent;
    /// The enemy starts running.
    Platform::AudioEventRef onsetEvent;
    /// The enemy gives up the chase.
    Platform::AudioEventRef holdEvent;
    Platform::AudioEventRef spotEvent;
    /// The enemy hears the player and stops to listen.
    Platform::AudioEventRef heardEvent;

    /// Finds the patrolling enemy on this object and starts the speed timer; without one no timer runs.
    void Awake() override;

    /// The cues, called by name by the enemies: each posts its event on this object when its switch is on.
    void Spotted();

    void Hold();

    void Onset();

    void AttackPlayer();

    void PushedDown();

    void GettingUp();

    void Heard();

    /// The speed timer: writes the enemy's last measured speed when `useRtpc` is on and `speedRTPC` is set, and the
    /// chase distance when `chaseDistanceRTPC` is set.
    void CustomUpdate();

    /// The patrolling enemy on this object, or null (the big enemy has none).
    Enemies::Enemy* thisEnemy() const { return _thisEnemy.get(); }

    static void Reflect(Platform::Reflector& r);

private:
    void Post(bool use, const Platform::AudioEventRef& event);

    Platform::AudioEngine* Audio() const;

    float ChaseDistance() const;

    Platform::Ref<Enemies::Enemy> _thisEnemy;
};

} // namespace Wistmoor::Sound
