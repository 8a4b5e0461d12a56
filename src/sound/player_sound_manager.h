#pragma once

#include "platform/audio/audio_types.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{
class AudioEngine;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::Sound
{

/// The player's own sounds: the player controller calls it by name for jumps, falls off ledges, landings, pushes that
/// reach something and every movement-state update. Each call is silent while its reference is not set.
class PlayerSoundManager : public Platform::Component
{
public:
    Platform::AudioEventRef jumpEvent;
    /// Walking off a ledge: the body starts to fall.
    Platform::AudioEventRef miniJumpEvent;
    /// The push reaching an interactable.
    Platform::AudioEventRef attackEvent;
    /// The movement state (0 idle, 1 sneak, 2 walk, 3 run), as a global game parameter.
    Platform::AudioParameterRef motionState;
    /// Touching down after a jump or a fall.
    Platform::AudioEventRef landEvent;
    /// The height of that fall in units, as a global game parameter set just before `landEvent` is posted.
    Platform::AudioParameterRef fallHeight;

    /// Posts `jumpEvent` on this object.
    void JumpEvent();

    /// Posts `miniJumpEvent` on this object.
    void MiniJumpEvent();

    /// Posts `attackEvent` on this object.
    void AttackEvent();

    /// Sets the global value of `fallHeight` to `height`, then posts `landEvent` on this object.
    void LandEvent(float height);

    /// Sets the global value of `motionState` to `state`.
    void MotionStateUpdate(int state);

    static void Reflect(Platform::Reflector& r);

private:
    void Post(const Platform::AudioEventRef& event);

    void SetGlobal(const Platform::AudioParameterRef& parameter, float value);

    Platform::AudioEngine* Audio() const;
};

} // namespace Wistmoor::Sound
