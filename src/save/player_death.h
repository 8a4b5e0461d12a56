#pragma once

#include "platform/audio/audio_types.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/timing/sequence.h"

namespace Wistmoor::Platform
{
class Animator;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::SaveLoadSystem
{
class SavePointManager;
}

namespace Wistmoor
{

/// The death sequence on the full-screen black overlay: fades out, returns the level to the last checkpoint and fades
/// back in. Scenes bind `PlayerRespawn` to the player-died channel's listener.
class PlayerDeath : public Platform::Component
{
public:
    /// The falling-death sound; may be empty.
    Platform::AudioEventRef deathEvent;
    /// The overlay's animation controller with the triggers "FadeOut", "FadeIn" and "Reset"; the one on this object
    /// replaces it on the first frame.
    Platform::Ref<Platform::Animator> fadeBlackAnimator;
    /// The save-point coordinator; found in the scene on the first frame when not set. Without one nothing happens.
    Platform::Ref<SaveLoadSystem::SavePointManager> spManager;
    /// Seconds of game time the fade-out takes before the level is reset; read on the first frame.
    float animationDuration = 1;

    /// Starts the death sequence, unless there is no coordinator or the sequence is already running.
    void PlayerRespawn();

    /// Posts `deathEvent` on the player, when both exist.
    void PlayerFallingSound();

    /// True from `PlayerRespawn` until the fade back in has ended.
    bool isFading() const { return _isFading; }

    void Start() override;

    /// A sequence ended by deactivation must not leave the overlay believing it still fades.
    void OnDisable() override;

    static void Reflect(Platform::Reflector& r);

private:
    Platform::Sequence FadeHandler();
    void SetTrigger(const char* trigger);

    bool _isFading = false;
    Platform::Ref<Platform::GameObject> _player;
    Platform::Wait _shortWait{0.75f};
    Platform::Wait _animWait{1};
};

} // namespace Wistmoor
