#pragma once

#include "platform/audio/audio_types.h"
#include "platform/audio/synth_voice.h"

#include <memory>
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
    /// Summed synthesiser layers (`layers`).
    Layers,
    /// A sequenced loop of music (`score`).
    Score,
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
    /// Seconds the sound rings on past `duration` when it ends on its own (synthesised sounds only).
    float tail = 0;
    /// Seconds of a looped sound's end blended over its start, so the seam cannot be heard (layers only).
    float crossfade = 0;
    /// A WAV file below resources/ ("audio/step.wav").
    std::string file;
    std::vector<SynthLayer> layers;
    std::shared_ptr<const ScoreDef> score;
};

/// What a game parameter steers in an event's output: its volume (a factor), a low-pass cutoff (Hz) or its pitch
/// (semitones, fixed when the event is posted).
enum class ParameterTarget
{
    Volume,
    LowPass,
    Pitch,
};

/// A piecewise-linear map from a game parameter's value (object value first, then global) to a target.
struct ParameterCurve
{
    AudioId parameter = 0;
    ParameterTarget target = ParameterTarget::Volume;
    /// (parameter value, target value) in rising order of the parameter; flat beyond both ends.
    std::vector<std::pair<float, float>> points;

    float Evaluate(float x) const;
};

/// One layer of a music or ambience event: a loop that sounds while its conditions hold, fading in and out. The
/// stems of one event that start together stay in step when their loops are equally long.
struct StemDef
{
    SoundDef sound;
    /// Empty, or the scene (by file name) in which the stem sounds.
    std::string scene;
    /// 0, or a state that must be current.
    AudioId stateGroup = 0;
    AudioId state = 0;
    /// Optional: curves of game parameters whose values, each clamped to 0..1, multiply into the stem's level (the
    /// chase layer rising with a guard's speed and with how close a chasing guard is).
    std::vector<ParameterCurve> levels;
    /// Seconds to fade in and out.
    float rise = 2;
    float fall = 3;
    /// Seconds the highest recent level holds before the stem may fall: a parameter that several writers share
    /// (each guard writes its own speed) then follows the loudest of them.
    float hold = 0;
    /// Seconds of a bar: a stem that comes in while another sounds waits for that one's next bar line.
    float bar = 0;
    float volume = 1;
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

    //--- How the output sounds; none of this changes an event's timing.
    /// Renders of the sound with different seeds, one picked at random per post; each post also varies in pitch
    /// (semitones either way) and volume (dB either way).
    int variants = 1;
    float pitchVariation = 0;
    float volumeVariation = 0;
    std::vector<ParameterCurve> curves;
    /// Units: a positioned event fades out toward `range` from the listener (0: heard everywhere, not positioned),
    /// full up to `minDistance`.
    float range = 0;
    float minDistance = 2;
    /// 0..1: how far music ducks while this plays.
    float duck = 0;
    /// 0..1 send to the reverb; below 0, the bus's.
    float reverb = -1;
    std::vector<StemDef> stems;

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
    /// 0..1 send of its events to the reverb.
    float reverb = 0;
    /// Its events duck under events that ask for it (music under cues).
    bool ducked = false;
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
/// endFrequency), "wav" (file, duration optional), "silence"; all take duration, gain, attack and decay. "layers"
/// sums synthesiser layers ("layers": [{ "source": "pink", "filter": "bandpass", "cutoff": 900, "decay": 0.05 }]);
/// "score" sequences a loop of music ("score": { "bpm": 70, "chords": [0, 5, 3, 4], "parts": [{ "role": "pad" }] }).
/// Events may add "variants", "pitchVariation", "volumeVariation", "curves", "range", "minDistance", "duck",
/// "reverb" and "stems" (loops chosen by scene and state, see StemDef); buses "reverb" and "ducked".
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
