#pragma once

#include "platform/audio/audio_types.h"
#include "platform/audio/sound_synth.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace Wistmoor::Platform
{

/// What the main thread wants of one mixed voice; the mixer glides to it over a block so that changes do not click.
struct MixTarget
{
    /// Linear amplitude.
    float gain = 1;
    /// -1 left .. 1 right.
    float pan = 0;
    /// Hz of a gentle low-pass (occlusion, distance, soft steps); 20000 and above is open.
    float lowpass = 20000;
    /// 0..1 of the voice sent to the reverb.
    float reverb = 0;
    /// Playback speed: 1 is the sound's own pitch.
    float pitch = 1;
    bool paused = false;
    bool looping = false;
};

/// One sound being mixed: samples, a cursor, and where the voice is and is going.
struct MixVoice
{
    PlayingId id = 0;
    /// Several loops of one event (music stems) share its id.
    int stem = 0;
    std::shared_ptr<const SampleBuffer> buffer;
    /// Next sample to play, in the buffer's samples (fractional when resampling).
    double cursor = 0;
    MixTarget target;
    /// Where the ramps stand: left and right gains, send and filter coefficient.
    float left = 0;
    float right = 0;
    float send = 0;
    float filterCoefficient = 1;
    float filterState = 0;
    /// Set by the mixer when a non-looping sound has played out.
    bool finished = false;
    /// False until the first block: the ramps then start from the target instead of from silence.
    bool started = false;
};

/// Adds `frames` stereo frames of every voice into `out` (interleaved left, right) and their reverb sends into
/// `send` (mono; may be null), advancing the cursors. The kernel of the audio thread; no lock, no allocation.
void MixVoices(MixVoice* voices, std::size_t count, float* out, float* send, int frames);

/// A small stereo room: four damped combs and two all-passes a side, fed mono.
class Reverb
{
public:
    Reverb();

    /// Adds the room's answer to `send` into `out` (interleaved stereo).
    void Process(const float* send, float* out, int frames);

private:
    struct Comb
    {
        std::vector<float> line;
        std::size_t at = 0;
        float store = 0;
    };

    struct AllPass
    {
        std::vector<float> line;
        std::size_t at = 0;
    };

    std::array<Comb, 8> _combs;
    std::array<AllPass, 4> _allPasses;
};

/// A peak limiter on the master: instant attack, smooth release, so the output never passes `ceiling`.
struct Limiter
{
    float ceiling = 0.89f; // -1 dBFS
    float envelope = 0;

    void Process(float* interleaved, int frames);
};

/// The voices the output plays, shared between the main thread (which starts, changes and ends them) and whoever
/// renders them: the device's thread, or the main thread itself when the output is captured to a file.
class Mixer
{
public:
    /// Starts a voice `cursor` samples into its sound.
    void Start(PlayingId id, int stem, std::shared_ptr<const SampleBuffer> buffer, const MixTarget& target,
               double cursor);

    void Start(PlayingId id, std::shared_ptr<const SampleBuffer> buffer, bool looping, float gain, std::size_t cursor);

    /// Changes what the main thread wants of a voice; nothing when it has ended.
    void Set(PlayingId id, int stem, const MixTarget& target);

    /// Ends a voice with all its stems, or one stem.
    void End(PlayingId id);

    void End(PlayingId id, int stem);

    void EndAll();

    /// Renders interleaved stereo into `out` (overwriting it) through the reverb and the limiter.
    void Render(float* out, int frames);

    std::size_t voiceCount() const;

private:
    mutable std::mutex _mutex;
    std::vector<MixVoice> _voices;
    std::vector<float> _send;
    Reverb _reverb;
    Limiter _limiter;
};

} // namespace Wistmoor::Platform
