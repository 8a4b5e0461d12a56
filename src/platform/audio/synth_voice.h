#pragma once

#include <cstdint>
#include <vector>

namespace Wistmoor::Platform
{

/// What a synthesiser layer starts from.
enum class SynthSource
{
    Sine,
    Triangle,
    Saw,
    Square,
    WhiteNoise,
    PinkNoise,
    BrownNoise,
    /// A sine carrier phase-modulated by a sine at `fmRatio` times its frequency, with index `fmIndex`.
    Fm,
    /// A struck body: the `partials` ring at their ratios of `frequency`, each with its own gain and decay.
    Modal,
    /// A plucked string (a noise burst circulating in a damped delay line).
    Pluck,
    /// Random short rising sine blips (`density` a second): water, drips, bubbles.
    Bubbles,
};

enum class SynthFilter
{
    None,
    LowPass,
    HighPass,
    BandPass,
};

/// One partial of a modal voice: a ratio of the layer's frequency, a gain and a decay in seconds (to 1/e).
struct SynthPartial
{
    float ratio = 1;
    float gain = 1;
    float decay = 0.5f;
};

/// One layer of a synthesised sound: a source, an optional swept filter, an envelope and modulation. Layers of a
/// sound are summed; each may start late (`delay`) and stop early (`length`).
struct SynthLayer
{
    SynthSource source = SynthSource::Sine;
    /// Hz; glides exponentially to `endFrequency` over `glide` seconds (0: over the whole layer).
    float frequency = 440;
    float endFrequency = 0;
    float glide = 0;
    float fmRatio = 1;
    float fmIndex = 0;
    /// Seconds for the modulation index to fall to 1/e; 0 holds it.
    float fmDecay = 0;
    std::vector<SynthPartial> partials;
    SynthFilter filter = SynthFilter::None;
    /// Hz; sweeps exponentially to `endCutoff` over the layer (0: stays). `resonance` 0.5 is flat, up to 20.
    float cutoff = 1000;
    float endCutoff = 0;
    float resonance = 0.7f;
    /// A slow wobble of the cutoff: Hz and octaves.
    float cutoffLfoRate = 0;
    float cutoffLfoDepth = 0;
    /// Envelope: seconds of linear rise, seconds held at full, seconds to fall to 1/e (0 holds), seconds of the fade at
    /// the layer's end.
    float attack = 0.002f;
    float hold = 0;
    float decay = 0;
    float release = 0.01f;
    /// Seconds after the sound's start that the layer begins, and how long it lasts (0: to the sound's end).
    float delay = 0;
    float length = 0;
    /// Linear amplitude.
    float gain = 0.5f;
    /// Pitch wobble: Hz and semitones; amplitude wobble: Hz and depth 0..1.
    float vibratoRate = 0;
    float vibratoDepth = 0;
    float tremoloRate = 0;
    float tremoloDepth = 0;
    /// Noise sources only: random gating into grains (`density` a second, each `grainLength` seconds); 0 is steady.
    float density = 0;
    float grainLength = 0.01f;
};

/// Adds one layer into `out` (mono, `rate` samples a second) from sample 0; notes that run past the end wrap around
/// when `wrap` is set, so a loop stays seamless. Deterministic for a given seed.
void RenderLayer(const SynthLayer& layer, std::uint32_t seed, int rate, bool wrap, std::vector<float>& out,
                 std::size_t offset = 0);

//--- Sequenced music.

/// What a part of a score plays.
enum class ScoreRole
{
    /// Sustained chords under everything.
    Pad,
    /// The chord's tones one after another.
    Arp,
    /// A seeded walk over the scale that lands on chord tones on strong beats.
    Melody,
    /// Soft low notes on the beat.
    Pulse,
    /// The chord's root, held through the chord.
    Bass,
    /// Bell notes now and then, high up.
    Bell,
    /// Low drum hits: a heartbeat-like pattern.
    Drum,
    /// Quiet ticks between the beats.
    Tick,
};

struct ScorePart
{
    ScoreRole role = ScoreRole::Pad;
    float gain = 0.2f;
    /// Octaves above the score's root.
    int octave = 0;
    /// Beats between notes (arp, melody, pulse, tick).
    float step = 1;
    /// 0..1: the share of steps that play (melody, bell, tick).
    float density = 1;
    /// 0..1: a duller or brighter voice.
    float brightness = 0.5f;
};

/// A short looped score: a chord progression in a scale, and the parts that play over it.
struct ScoreDef
{
    float bpm = 72;
    /// MIDI note of the key's root (50 is D3).
    int root = 50;
    /// Semitones of the scale above the root.
    std::vector<int> scale{0, 2, 3, 5, 7, 9, 10};
    /// Bars in one loop; the chords are spread evenly over them.
    int bars = 8;
    int beatsPerBar = 4;
    /// Scale degrees (0 is the root) of each chord's root.
    std::vector<int> chords{0, 5, 3, 4};
    std::vector<ScorePart> parts;
    std::uint32_t seed = 1;

    float BarSeconds() const { return beatsPerBar * 60.0f / bpm; }

    float LoopSeconds() const { return BarSeconds() * bars; }
};

/// The rate scores are rendered at: music needs little above 10 kHz, and half the rate halves the memory.
inline constexpr int scoreSampleRate = 24000;

/// Renders one loop of a score (mono, at `scoreSampleRate`); notes that ring past the end wrap to the start.
void RenderScore(const ScoreDef& score, std::vector<float>& out);

} // namespace Wistmoor::Platform
