#pragma once

#include "platform/audio/audio_types.h"

#include <optional>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

enum class SoundKind
{
    Silence,
    Tone,
    Noise,
    Chirp,
    Wav,
};

enum class Waveform
{
    Sine,
    Square,
    Triangle,
    Saw,
};

/// What one play of an event sounds like: a synthesised sound or a WAV file, with its length in seconds.
struct SoundDef
{
    SoundKind kind = SoundKind::Silence;
    /// Seconds; for a WAV file without a given duration, the file's own length.
    float duration = 0;
    /// Hz; a chirp sweeps from `frequency` to `endFrequency`.
    float frequency = 440;
    float endFrequency = 440;
    Waveform waveform = Waveform::Sine;
    /// Linear amplitude, 0..1.
    float gain = 0.5f;
    /// Seconds of fade-in at the start (and out at the end) that keep the edges from clicking.
    float attack = 0.005f;
    /// Seconds for the amplitude to fall to 1/e; 0 holds it.
    float decay = 0;
    /// A WAV file below resources/ ("audio/step.wav").
    std::string file;
};

/// A named point in a sound that sends a marker callback when playback passes it.
struct MarkerDef
{
    float time = 0;
    std::string label;
    std::uint32_t identifier = 0;
};

/// One case of an event that plays by the switch set on its object.
struct SwitchCase
{
    AudioId switchId = 0;
    SoundDef sound;
};

/// An event of the project: it plays a sound on a bus, or acts on another event's instances.
struct EventDef
{
    std::string name;
    AudioId id = 0;

    //--- Play events.
    SoundDef sound;
    bool loop = false;
    AudioId bus = 0;
    /// Linear amplitude factor, 0..1.
    float volume = 1;
    /// Seconds a release-envelope action takes to fade the sound out.
    float release = 0.1f;
    std::vector<MarkerDef> markers;
    /// With a switch group the sound is chosen by the switch on the posting object; `sound` plays when no case fits.
    AudioId switchGroup = 0;
    std::vector<SwitchCase> cases;
    /// A game parameter whose value, as a fraction of its range, scales the volume (object value first, then global).
    AudioId volumeParameter = 0;
    /// Keeps playing (and timing) in real time while the game is paused: menu music, interface sounds.
    bool realTime = false;

    //--- Action events: posting one acts on the instances of `target`.
    bool isAction = false;
    AudioActionType action = AudioActionType::Stop;
    AudioId target = 0;
    float fadeSeconds = 0;
    AudioCurve curve = AudioCurve::Linear;
    /// The action reaches the target's instances on every object, not only the posting one.
    bool allObjects = false;
};

struct ParameterDef
{
    std::string name;
    AudioId id = 0;
    float min = 0;
    float max = 100;
    float defaultValue = 0;

    /// The value as a fraction 0..1 of the range.
    float Normalized(float value) const;
};

/// A state group or switch group: its values and the one it starts with.
struct GroupDef
{
    std::string name;
    AudioId id = 0;
    std::vector<std::pair<AudioId, std::string>> values;
    AudioId defaultValue = 0;

    const std::string* NameOf(AudioId value) const;
};

struct BusDef
{
    std::string name;
    AudioId id = 0;
    /// Linear amplitude factor, 0..1.
    float volume = 1;
    /// A global game parameter whose value, as a fraction of its range, scales the bus (the settings' sliders).
    AudioId volumeParameter = 0;
};

/// The audio project: events, buses, game parameters, state groups and switch groups, read from JSON.
///
/// ```json
/// { "buses": { "Music": { "volumeParameter": "MusicVolume" } },
///   "parameters": { "MusicVolume": { "min": 0, "max": 10, "default": 10 } },
///   "states": { "GameState": { "states": ["Menu", "InGame"], "default": "Menu" } },
///   "switches": { "Surface": { "switches": ["Grass", "Stone"], "default": "Grass" } },
///   "events": {
///     "Play_Music": { "bus": "Music", "loop": true, "realTime": true,
///                     "sound": { "type": "tone", "frequency": 220, "duration": 4 } },
///     "Play_Step": { "bus": "SFX", "sound": { "type": "noise", "duration": 0.12, "decay": 0.03 },
///                    "switchGroup": "Surface", "cases": { "Stone": { "type": "wav", "file": "audio/stone.wav" } },
///                    "markers": [ { "time": 0.05, "label": "Contact" } ] },
///     "Stop_Music": { "action": "Stop", "target": "Play_Music", "fade": 1.5, "curve": "SCurve", "allObjects": true } }
///     }
/// ```
/// Sound types: "tone" (frequency, waveform sine/square/triangle/saw), "noise", "chirp" (frequency to
/// endFrequency), "wav" (file, duration optional), "silence"; all take duration, gain, attack and decay.
class AudioProject
{
public:
    /// Parses a project; nullopt with `error` naming the source, and the line and column or the member path.
    static std::optional<AudioProject> Parse(const std::string& text, const std::string& source, std::string& error);

    const EventDef* FindEvent(AudioId id) const;

    const ParameterDef* FindParameter(AudioId id) const;

    const GroupDef* FindStateGroup(AudioId id) const;

    const GroupDef* FindSwitchGroup(AudioId id) const;

    const BusDef* FindBus(AudioId id) const;

    const std::vector<EventDef>& events() const { return _events; }

    const std::vector<BusDef>& buses() const { return _buses; }

    const std::vector<GroupDef>& stateGroups() const { return _states; }

    const std::string& source() const { return _source; }

private:
    friend class AudioProjectReader;

    std::string _source;
    std::vector<EventDef> _events;
    std::vector<ParameterDef> _parameters;
    std::vector<GroupDef> _states;
    std::vector<GroupDef> _switches;
    std::vector<BusDef> _buses;
};

} // namespace Wistmoor::Platform
