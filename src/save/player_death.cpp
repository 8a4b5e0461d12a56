/*
 * Runs a death as a timed coroutine: PlayerRespawn starts FadeHandler, which triggers the
 * overlay's animator, waits, has the save-point manager reload the checkpoint, then fades back in.
 * The _isFading flag ties the methods together, holding off a second run until FadeHandler or
 * OnDisable clears it. Start must come first, since it fills in the references and waits the
 * others use.
 */
#include "save/player_death.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio_engine.h"
#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "save/save_point_manager.h"

namespace Wistmoor
{

namespace
{
const char* const fadeSequence = "FadeHandler";
}

void PlayerDeath::Start()
{
    if (auto* own = GetComponent<Platform::Animator>())
    {
        fadeBlackAnimator = own;
    }
    if (!spManager)
    {
        spManager = scene().FindObjectOfType<SaveLoadSystem::SavePointManager>();
    }
    _player = scene().FindWithTag("Player");
    _shortWait = Platform::Wait{0.75f};
    // Taken once: a later change of the duration does not stretch the fade.
    _animWait = Platform::Wait{animationDuration};
}

void PlayerDeath::OnDisable()
{
    // While the sequence still runs the flag stays set, so a new death cannot start a second fade
    // over it.
    if (!IsSequenceRunning(fadeSequence))
    {
        _isFading = false;
    }
}

void PlayerDeath::PlayerRespawn()
{
    if (!spManager || _isFading)
    {
        return;
    }
    // Set before the sequence starts, so a repeated call returns at the check above.
    _isFading = true;
    Platform::Trace::Emit("death");
    StartSequence(fadeSequence, FadeHandler());
}

void PlayerDeath::PlayerFallingSound()
{
    if (!deathEvent.IsValid() || !_player)
    {
        return;
    }
    if (auto* audio = engine().GetSystem<Platform::AudioEngine>())
    {
        audio->PostEvent(deathEvent.id, _player.get());
    }
}

void PlayerDeath::SetTrigger(const char* trigger)
{
    // Without an animator the triggers are skipped, but FadeHandler still waits and reloads.
    if (Platform::Animator* animator = fadeBlackAnimator.get())
    {
        animator->SetTrigger(trigger);
    }
}

Platform::Sequence PlayerDeath::FadeHandler()
{
    SetTrigger("FadeOut");
    co_await _animWait;
    // The coordinator may have gone with its object while the screen was black.
    if (SaveLoadSystem::SavePointManager* manager = spManager.get())
    {
        Platform::Trace::Emit("respawn");
        manager->LoadToPreviousCheckpoint();
    }
    // Holds for 0.75 s after the reload before fading in; with animationDuration 1 the waits total
    // 1 + 0.75 + 0.75 = 2.5 s.
    co_await _shortWait;
    SetTrigger("FadeIn");
    co_await _shortWait;
    SetTrigger("Reset");
    _isFading = false;
}

// Registers the settings and the two callable operations; running state such as _isFading is left
// out.
void PlayerDeath::Reflect(Platform::Reflector& r)
{
    r.Field("deathEvent", &PlayerDeath::deathEvent);
    r.Field("fadeBlackAnimator", &PlayerDeath::fadeBlackAnimator);
    r.Field("spManager", &PlayerDeath::spManager);
    r.Field("animationDuration", &PlayerDeath::animationDuration);
    r.Method("PlayerRespawn", &PlayerDeath::PlayerRespawn);
    r.Method("PlayerFallingSound", &PlayerDeath::PlayerFallingSound);
}

WISTMOOR_REGISTER_COMPONENT(PlayerDeath);

} // namespace Wistmoor
