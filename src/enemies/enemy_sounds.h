#pragma once

namespace Wistmoor::Platform
{
class Component;
}

namespace Wistmoor::Sound
{
class EnemySoundManager;
}

namespace Wistmoor::Enemies
{

/// Hands an enemy's sound cue ("Onset", "Spotted", "Hold", "AttackPlayer", "PushedDown", "GettingUp") to its
/// `Sound::EnemySoundManager` by name. Nothing happens while none is linked or the linked component lacks the cue,
/// so enemies work in scenes and builds without enemy sounds.
void SoundCue(Platform::Component* enemySoundManager, const char* cue);

/// Writes a change of an enemy's condition to the trace: {"name": object name, "state": condition}.
void TraceEnemyState(const Platform::Component& enemy, const char* state);

/// Writes the raise of a death channel to the trace, just before it is raised.
void TraceChannel(const char* channelName);

} // namespace Wistmoor::Enemies
