#pragma once

#include "platform/audio/audio_types.h"
#include "platform/audio/sound_synth.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Wistmoor::Platform
{

/// One sound being mixed: samples, a cursor and the gain the main thread asks for.
struct MixVoice
{
    PlayingId id = 0;
    std::shared_ptr<const SampleBuffer> buffer;
    /// Next sample to play.
    std::size_t cursor = 0;
    bool looping = false;
    bool paused = false;
    /// Linear amplitude the main thread wants; `currentGain` ramps to it over one block so changes do not click.
    float targetGain = 1;
    float currentGain = 0;
    /// Set by the mixer when a non-looping sound has played out.
    bool finished = false;
};

/// Adds `frames` stereo frames of every voice into `out` (interleaved left, right), advancing the cursors.
/// The kernel of the audio thread; it takes no lock and allocates nothing.
void MixVoices(MixVoice* voices, std::size_t count, float* out, int frames);

/// The voices the output device plays, shared between the main thread (which starts, changes and ends them) and the
/// device's thread (which renders them).
class Mixer
{
public:
    /// Starts a voice `cursor` samples into its sound.
    void Start(PlayingId id, std::shared_ptr<const SampleBuffer> buffer, bool looping, float gain, std::size_t cursor);

    /// Changes what the main thread wants of a voice; nothing when it has ended.
    void Set(PlayingId id, float gain, bool paused, bool looping);

    void End(PlayingId id);

    void EndAll();

    /// Renders interleaved stereo into `out` (overwriting it), clamped to -1..1; called from the device's thread.
    void Render(float* out, int frames);

    std::size_t voiceCount() const;

private:
    mutable std::mutex _mutex;
    std::vector<MixVoice> _voices;
};

} // namespace Wistmoor::Platform
