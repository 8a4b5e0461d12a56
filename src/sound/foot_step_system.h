#pragma once

#include "platform/audio/audio_types.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{
class AudioEngine;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::Sound
{

/// A character's foot: a trigger volume that plays one footstep per touch, on the surface its keywords recognise in
/// the touched object's name or terrain texture, then rests for 0.4 s of game time.
class FootStepSystem : public Platform::Component
{
public:
    /// Seconds of game time a step rests the foot; touches during the rest are lost.
    static constexpr float restSeconds = 0.4f;

    /// Choose the surface by keyword; off, every step sounds and the surface parameter is left alone.
    bool checkMaterial = true;
    /// Surface keywords; a keyword's position is the surface value (0 for the first). Lower-cased on creation.
    std::vector<std::string> materialTypes;
    Platform::AudioEventRef footStepEvent;
    /// The surface parameter; global, so the last step of any character sets it for all.
    Platform::AudioParameterRef materialRTPC;
    /// A switch group ("Surface") whose switch named like the matched keyword is set on the foot before its step, so
    /// that the step event can play each surface's own sound; empty leaves switches alone. A keyword the group has no
    /// switch for puts the foot back to the group's default.
    std::string surfaceSwitch;

    /// Lower-cases the keywords and arms the surface matching when the keywords and both references are set.
    void Awake() override;

    /// One step per touch, unless resting or touched by a character's own body ("Player", "Enemy").
    void OnTriggerEnter(Platform::Collider& other) override;

    /// Ends the rest.
    void FootStepCooldown();

    /// Plays the step of the first keyword (in list order) found anywhere in the lower-cased name; silent when none is.
    void FootStepRaise(std::string matLayerName);

    /// Turns the surface matching off for good: every later step plays plainly.
    void DisableMaterialCheck();

    /// Keywords and both references were set on creation.
    bool active() const { return _active; }

    /// The foot is resting after a step.
    bool footStepCooldown() const { return _footStepCooldown; }

    static void Reflect(Platform::Reflector& r);

private:
    Platform::AudioEngine* Audio() const;
    void SetSurfaceSwitch(Platform::AudioEngine& audio, const std::string& keyword);

    bool _active = false;
    bool _footStepCooldown = false;
};

} // namespace Wistmoor::Sound
