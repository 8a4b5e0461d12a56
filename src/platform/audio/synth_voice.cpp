/*
 * Renders one synthesiser layer sample by sample and adds it to the buffer it is given. For each
 * sample RenderLayer works out the pitch, takes a raw value from Source, runs it through the
 * optional filter, then scales it by gain, envelope and tremolo. Phases, noise memory, the plucked
 * string and the random sequence live in a SourceState built afresh on each call, so a seed
 * repeats its sound and layers meet only in the buffer. Whatever the buffer already holds stays in
 * the mix.
 */
#include "platform/audio/synth_voice.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Wistmoor::Platform
{

namespace
{

constexpr double twoPi = 6.283185307179586;
constexpr float pi = 3.14159265f;

/// xorshift32: small, fast and the same on every platform.
struct Random
{
    std::uint32_t state;

    // A zero state would stay zero through every shift and xor, so a zero seed is swapped for a
    // fixed non-zero one.
    explicit Random(std::uint32_t seed)
        : state(seed != 0 ? seed : 0x9E3779B9u)
    {
    }

    /// -1..1.
    float Bipolar()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state is 1 to 2^32 - 1, so the division gives 0 to 2 before the shift down;
        // 0x80000000 maps to 0. Rounding to float makes both ends reachable.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

    /// 0..1.
    float Unit() { return 0.5f * (Bipolar() + 1.0f); }
};

/// Band-limits the steps of saw and square waves; `dt` is the phase step per sample.
float PolyBlep(double t, double dt)
{
    // The correction is non-zero only within one step of the wrap. With `dt` 0.01 and `t` 0.005, x
    // is 0.5 and the result -0.25; it is -1 at the wrap itself and 0 one step later.
    if (t < dt)
    {
        const double x = t / dt;
        return static_cast<float>(x + x - x * x - 1.0);
    }
    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return static_cast<float>(x * x + x + x + 1.0);
    }
    return 0;
}

/// A state-variable filter in trapezoidal form: stable under fast cutoff sweeps.
struct Svf
{
    // Integrator memory, carried from sample to sample. Set leaves it alone, so retuning in
    // mid-note does not restart the filter.
    float ic1 = 0;
    float ic2 = 0;
    float a1 = 0;
    float a2 = 0;
    float a3 = 0;
    float k = 1;

    void Set(float cutoff, float resonance, int rate)
    {
        // The tangent grows without limit towards half the sample rate; stopping at 0.45 of the
        // rate keeps `g` below about 6.4.
        const float fc = std::clamp(cutoff, 10.0f, 0.45f * static_cast<float>(rate));
        const float g = std::tan(pi * fc / static_cast<float>(rate));
        k = 1.0f / std::clamp(resonance, 0.3f, 20.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    float Run(float x, SynthFilter kind)
    {
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        // Both outputs above need the old memory, so it may change only after they are computed.
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        switch (kind)
        {
            case SynthFilter::LowPass:
                return v2;
            case SynthFilter::HighPass:
                return x - k * v1 - v2;
            case SynthFilter::BandPass:
                return v1;
            case SynthFilter::None:
                break;
        }
        return x;
    }
};

/// The per-sample state of a layer's source.
struct SourceState
{
    Random random;
    double phase = 0;
    double modPhase = 0;
    /// Modal partials: the current phasor (real part sounds) and its per-sample step.
    std::vector<std::pair<std::complex<double>, std::complex<double>>> partials;
    float pink[3] = {0, 0, 0};
    float brown = 0;
    float gate = 0;
    std::vector<float> string;
    std::size_t stringAt = 0;

    struct Blip
    {
        float phase = 0;
        float frequency = 0;
        float age = 0;
        float length = 0;
        float gain = 0;
    } blips[8];

    explicit SourceState(std::uint32_t seed)
        : random(seed)
    {
    }
};

float Noise(const SynthLayer& l, SourceState& s, int rate)
{
    const float white = s.random.Bipolar();
    float v = white;
    if (l.source == SynthSource::PinkNoise)
    {
        // Three leaky integrators at spread corners: a slope of about -3 dB an octave over the audible band.
        s.pink[0] = 0.99765f * s.pink[0] + white * 0.0990460f;
        s.pink[1] = 0.96300f * s.pink[1] + white * 0.2965164f;
        s.pink[2] = 0.57000f * s.pink[2] + white * 1.0526913f;
        v = 0.25f * (s.pink[0] + s.pink[1] + s.pink[2] + white * 0.1848f);
    }
    else if (l.source == SynthSource::BrownNoise)
    {
        // The division is a leak: with white noise in -1..1 the running sum also stays in -1..1
        // instead of drifting away.
        s.brown = (s.brown + 0.02f * white) / 1.02f;
        v = 3.5f * s.brown;
    }
    if (l.density > 0)
    {
        // Grains: each one starts at a random strength and dies away; overlapping ones keep the louder.
        const float fall = std::exp(-1.0f / (std::max(l.grainLength, 1e-4f) * static_cast<float>(rate)));
        s.gate *= fall;
        // A chance per sample: density 12 at 24000 Hz gives 0.0005, which averages 12 grains a
        // second.
        if (s.random.Unit() < l.density / static_cast<float>(rate))
        {
            s.gate = std::max(s.gate, 0.3f + 0.7f * s.random.Unit());
        }
        v *= s.gate;
    }
    return v;
}

float Bubbles(const SynthLayer& l, SourceState& s, int rate)
{
    const float dt = 1.0f / static_cast<float>(rate);
    if (s.random.Unit() < l.density * dt)
    {
        for (auto& b : s.blips)
        {
            // An age at or past the length marks a free slot, which also holds for the zeroed
            // initial state. When all eight are sounding, the new blip is dropped.
            if (b.age >= b.length)
            {
                const float high = l.endFrequency > l.frequency ? l.endFrequency : l.frequency * 3;
                b.frequency = l.frequency + (high - l.frequency) * s.random.Unit();
                b.phase = 0;
                b.age = 0;
                b.length = 0.012f + 0.03f * s.random.Unit();
                b.gain = 0.4f + 0.6f * s.random.Unit();
                break;
            }
        }
    }
    float v = 0;
    for (auto& b : s.blips)
    {
        if (b.age < b.length)
        {
            const float k = b.age / b.length;
            // A bubble rises in pitch as it shrinks; the window keeps its ends soft.
            b.phase += b.frequency * (1.0f + 0.8f * k) * dt;
            v += b.gain * std::sin(static_cast<float>(twoPi) * b.phase) * std::sin(pi * k);
            b.age += dt;
        }
    }
    return v;
}

float Pluck(const SynthLayer& l, SourceState& s, int rate, float frequency)
{
    if (s.string.empty())
    {
        // The buffer length sets the pitch: 100 Hz at 24000 Hz needs 240 samples. It is fixed on
        // the first call, so later glide or vibrato alters only the damping. The 20 Hz floor
        // bounds the size, and two samples is the least that gives a slot a separate neighbour.
        const std::size_t n = std::max<std::size_t>(2, static_cast<std::size_t>(rate / std::max(frequency, 20.0f)));
        s.string.resize(n);
        for (float& x : s.string)
        {
            x = s.random.Bipolar();
        }
    }
    const std::size_t n = s.string.size();
    const std::size_t next = (s.stringAt + 1) % n;
    const float out = s.string[s.stringAt];
    // Averaging neighbours damps the highs first, as on a real string; `decay` sets how long the string rings.
    const float keep = l.decay > 0 ? std::exp(-1.0f / (l.decay * frequency)) : 0.996f;
    // Each slot is rewritten once per trip round the string. At 220 Hz with a decay of 0.5 s, 110
    // trips bring `keep` down to 1/e, on top of the layer's envelope.
    s.string[s.stringAt] = keep * 0.5f * (out + s.string[next]);
    s.stringAt = next;
    return out;
}

float Source(const SynthLayer& l, SourceState& s, int rate, float frequency, float t)
{
    const double dt = frequency / static_cast<double>(rate);
    float v = 0;
    switch (l.source)
    {
        case SynthSource::Sine:
            v = static_cast<float>(std::sin(twoPi * s.phase));
            break;
        case SynthSource::Triangle:
            v = static_cast<float>(s.phase < 0.5 ? 4 * s.phase - 1 : 3 - 4 * s.phase);
            break;
        case SynthSource::Saw:
            // The ramp drops from 1 to -1 at the wrap; subtracting the correction pulls both sides
            // of the drop to 0.
            v = static_cast<float>(2 * s.phase - 1) - PolyBlep(s.phase, dt);
            break;
        case SynthSource::Square:
        {
            // Half a cycle ahead, so the falling edge at phase 0.5 looks like a wrap to PolyBlep.
            // That edge goes down, hence the opposite sign.
            const double half = s.phase + 0.5 - std::floor(s.phase + 0.5);
            v = (s.phase < 0.5 ? 1.0f : -1.0f) + PolyBlep(s.phase, dt) - PolyBlep(half, dt);
            break;
        }
        case SynthSource::WhiteNoise:
        case SynthSource::PinkNoise:
        case SynthSource::BrownNoise:
            return Noise(l, s, rate);
        case SynthSource::Fm:
        {
            const float index = l.fmIndex * (l.fmDecay > 0 ? std::exp(-t / l.fmDecay) : 1.0f);
            v = static_cast<float>(std::sin(twoPi * s.phase + index * std::sin(twoPi * s.modPhase)));
            s.modPhase += dt * l.fmRatio;
            s.modPhase -= std::floor(s.modPhase);
            break;
        }
        case SynthSource::Modal:
        {
            // Each partial is a decaying phasor turned by a fixed step: one complex multiply a sample instead of a
            // sine and an exponential. A modal voice keeps its pitch, so the steps are made once.
            if (s.partials.empty())
            {
                for (const SynthPartial& m : l.partials)
                {
                    const double w = twoPi * dt * m.ratio;
                    const double r = std::exp(-1.0 / (std::max(m.decay, 1e-3f) * static_cast<double>(rate)));
                    // The phasor starts on the imaginary axis, so its first real part is 0 and the
                    // strike begins without a click. Multiplying by `r` each sample shrinks it to
                    // 1/e after `decay` seconds.
                    s.partials.push_back({{0.0, static_cast<double>(m.gain)}, {r * std::cos(w), r * std::sin(w)}});
                }
            }
            for (auto& [z, step] : s.partials)
            {
                v += static_cast<float>(z.real());
                z *= step;
            }
            break;
        }
        case SynthSource::Pluck:
            return Pluck(l, s, rate, frequency);
        case SynthSource::Bubbles:
            return Bubbles(l, s, rate);
    }
    s.phase += dt;
    // The waveform tests and PolyBlep expect a phase from 0 up to 1, and wrapping also keeps
    // precision in long layers.
    s.phase -= std::floor(s.phase);
    return v;
}

float Envelope(const SynthLayer& l, float t, float lengthSeconds)
{
    float e = 1;
    const float attack = std::max(l.attack, 5e-4f);
    if (t < attack)
    {
        e = t / attack;
    }
    else if (t > attack + l.hold && l.decay > 0)
    {
        e = std::exp(-(t - attack - l.hold) / l.decay);
    }
    // The closing fade multiplies the shape above, so a layer cut short while still rising or held
    // also ends at zero. With a release of 0.01 s, the factor 0.005 s before the end is 0.5.
    const float release = std::max(l.release, 5e-4f);
    const float toEnd = lengthSeconds - t;
    if (toEnd < release)
    {
        e *= std::max(toEnd, 0.0f) / release;
    }
    return e;
}

} // namespace

void RenderLayer(const SynthLayer& l, std::uint32_t seed, int rate, bool wrap, std::vector<float>& out,
                 std::size_t offset)
{
    const std::size_t total = out.size();
    if (total == 0 || l.gain <= 0)
    {
        return;
    }
    const float fr = static_cast<float>(rate);
    const std::size_t start = offset + static_cast<std::size_t>(std::max(l.delay, 0.0f) * fr);
    if (!wrap && start >= total)
    {
        return;
    }
    // The early return above keeps this subtraction from going below zero.
    const std::size_t room = wrap ? total : total - start;
    // A wrapping layer may overlap itself for up to four loops. With 48000 samples and no delay or
    // offset, a 3 s layer at 24000 Hz writes 72000 samples when wrapping and 48000 otherwise.
    const std::size_t count =
        l.length > 0 ? std::min(static_cast<std::size_t>(l.length * fr), wrap ? 4 * total : room) : room;
    const float seconds = static_cast<float>(count) / fr;
    const float glide = l.glide > 0 ? l.glide : seconds;
    // The logarithm of the ratio makes the glide even in musical intervals: 220 to 880 Hz passes
    // 440 halfway.
    const float pitchEnd = l.endFrequency > 0 ? std::log(l.endFrequency / l.frequency) : 0.0f;
    const float cutoffEnd = l.endCutoff > 0 ? std::log(l.endCutoff / l.cutoff) : 0.0f;
    SourceState s(seed * 2654435761u + 0x6D2B79F5u);
    Svf filter;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / fr;
        if (l.decay > 0 && t > l.attack + l.hold + 9 * l.decay)
        {
            break; // below -78 dB: the rest is silence
        }
        float frequency = pitchEnd != 0 ? l.frequency * std::exp(pitchEnd * std::min(t / glide, 1.0f)) : l.frequency;
        if (l.vibratoDepth != 0)
        {
            // Depth is in semitones: 1 raises the pitch by at most 2^(1/12), about 6 percent.
            frequency *= std::exp2(l.vibratoDepth / 12 * std::sin(2 * pi * l.vibratoRate * t));
        }
        float v = Source(l, s, rate, frequency, t);
        if (l.filter != SynthFilter::None)
        {
            // The coefficients need a tangent; every 16 samples is smooth enough for any sweep we use.
            if ((i & 15) == 0)
            {
                // Sample 0 passes the test, so the filter is tuned before its first Run; untuned,
                // its low-pass would stay silent.
                float cutoff = l.cutoff * std::exp(cutoffEnd * t / std::max(seconds, 1e-3f));
                if (l.cutoffLfoDepth != 0)
                {
                    cutoff *= std::exp2(l.cutoffLfoDepth * std::sin(2 * pi * l.cutoffLfoRate * t));
                }
                filter.Set(cutoff, l.resonance, rate);
            }
            v = filter.Run(v, l.filter);
        }
        float amplitude = l.gain * Envelope(l, t, seconds);
        if (l.tremoloDepth > 0)
        {
            // The factor swings between 1 - depth and 1, so tremolo only lowers the level.
            amplitude *= 1 - l.tremoloDepth * (0.5f + 0.5f * std::sin(2 * pi * l.tremoloRate * t));
        }
        std::size_t at = start + i;
        if (at >= total)
        {
            // Reached only when wrapping, since `count` otherwise stops at the buffer's end. A
            // long layer can pass the end several times, hence a modulo rather than one
            // subtraction.
            at %= total;
        }
        out[at] += v * amplitude;
    }
}

} // namespace Wistmoor::Platform
