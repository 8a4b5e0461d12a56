/*
 * Turns by-name calls into audio-engine work: the cue methods hand one of the component's
 * references to Post or SetGlobal, which quietly drop the call when the reference is invalid or
 * there is no audio engine. No state is kept between calls, so order matters only inside
 * LandEvent.
 */
#include "sound/player_sound_manager.h"

#include "platform/audio/audio_engine.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"

namespace Wistmoor::Sound
{

void PlayerSoundManager::JumpEvent()
{
    Post(jumpEvent);
}

void PlayerSoundManager::MiniJumpEvent()
{
    Post(miniJumpEvent);
}

void PlayerSoundManager::AttackEvent()
{
    Post(attackEvent);
}

void PlayerSoundManager::LandEvent(float height)
{
    // The parameter goes first, so the landing event starts with this fall's height instead of the
    // one left by an earlier fall.
    SetGlobal(fallHeight, height);
    Post(landEvent);
}

void PlayerSoundManager::MotionStateUpdate(int state)
{
    // Game parameters carry floats, so state 3 is written as 3.0.
    SetGlobal(motionState, static_cast<float>(state));
}

void PlayerSoundManager::SetGlobal(const Platform::AudioParameterRef& parameter, float value)
{
    if (!parameter.IsValid())
    {
        return;
    }
    if (Platform::AudioEngine* audio = Audio())
    {
        audio->SetRTPCValue(parameter.id, value);
    }
}

void PlayerSoundManager::Post(const Platform::AudioEventRef& event)
{
    if (!event.IsValid())
    {
        return;
    }
    if (Platform::AudioEngine* audio = Audio())
    {
        audio->PostEvent(event.id, &gameObject());
    }
}

// Looked up afresh on each use and possibly null, so callers test the result.
Platform::AudioEngine* PlayerSoundManager::Audio() const
{
    return engine().GetSystem<Platform::AudioEngine>();
}

// The strings are the names by which these members are found, so renaming one here breaks whatever
// refers to the old name.
void PlayerSoundManager::Reflect(Platform::Reflector& r)
{
    r.Field("jumpEvent", &PlayerSoundManager::jumpEvent);
    r.Field("miniJumpEvent", &PlayerSoundManager::miniJumpEvent);
    r.Field("attackEvent", &PlayerSoundManager::attackEvent);
    r.Field("motionState", &PlayerSoundManager::motionState);
    r.Field("landEvent", &PlayerSoundManager::landEvent);
    r.Field("fallHeight", &PlayerSoundManager::fallHeight);
    r.Method("JumpEvent", &PlayerSoundManager::JumpEvent);
    r.Method("MiniJumpEvent", &PlayerSoundManager::MiniJumpEvent);
    r.Method("AttackEvent", &PlayerSoundManager::AttackEvent);
    r.Method("MotionStateUpdate", &PlayerSoundManager::MotionStateUpdate);
    r.Method("LandEvent", &PlayerSoundManager::LandEvent);
}

WISTMOOR_REGISTER_COMPONENT(PlayerSoundManager);

} // namespace Wistmoor::Sound
