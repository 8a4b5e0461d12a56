/*
 * Turns sound definitions into sample buffers and converts WAV data both ways. RenderSound picks
 * the path by kind: scores go to RenderScore, files are read and decoded, layers are rendered and
 * their loop seam blended, and simple waves are computed sample by sample. WavDuration and
 * DecodeWav both go through ParseWav, so they accept the same files, and the decoder relies on the
 * bounds and ranges checked there. Noise comes from the seed alone, which keeps results
 * repeatable.
 */
#include "platform/audio/sound_synth.h"

#include "platform/math/trig.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Wistmoor::Platform
{

namespace
{

constexpr double twoPi = 6.283185307179586;
// Sounds longer than this are cut: the mixer keeps whole sounds in memory.
constexpr float longestSoundSeconds = 120;

// Filled by ParseWav; the fields may be used only after it has returned true.
struct WavFormat
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int format = 0; // 1 integer PCM, 3 float
    std::size_t dataOffset = 0;
    std::size_t dataBytes = 0;
};

// Builds the value byte by byte, so the host's byte order does not matter: 44 AC 00 00 in hex
// reads as 44100. The unsigned casts stop bytes above 127 from spreading their sign. The caller
// checks that four bytes are there.
std::uint32_t Le32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t Le16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Walks the chunks until the first data chunk and ignores what follows it. On failure `f` may be
// partly filled.
bool ParseWav(const std::string& b, const std::string& name, WavFormat& f, std::string& error)
{
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    {
        error = name + ": not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= b.size())
    {
        const std::string id = b.substr(at, 4);
        const std::size_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        // Compares with what is left instead of adding, so a huge size cannot overflow. The loop
        // condition keeps the subtraction from going below zero.
        if (size > b.size() - body)
        {
            error = name + ": chunk '" + id + "' runs past the end of the file";
            return false;
        }
        if (id == "fmt ")
        {
            if (size < 16)
            {
                error = name + ": the format chunk is too short";
                return false;
            }
            f.format = Le16(b, body);
            f.channels = Le16(b, body + 2);
            f.rate = static_cast<int>(Le32(b, body + 4));
            f.bits = Le16(b, body + 14);
            // The sub-format sits at bytes 24 and 25 of the chunk, hence the minimum of 26.
            if (f.format == 0xFFFE && size >= 26)
            {
                f.format = Le16(b, body + 24); // extensible: the sub-format's first two bytes
            }
            haveFormat = true;
        }
        else if (id == "data")
        {
            if (!haveFormat)
            {
                error = name + ": the data chunk comes before the format chunk";
                return false;
            }
            f.dataOffset = body;
            f.dataBytes = size;
            const bool integer = f.format == 1 && (f.bits == 8 || f.bits == 16);
            const bool real = f.format == 3 && f.bits == 32;
            // Later code depends on these limits: channels and rate are divisors, and the sample
            // reader handles just these three layouts.
            if (!(integer || real) || f.channels < 1 || f.channels > 8 || f.rate < 1000 || f.rate > 192000)
            {
                error = name + ": unsupported WAV format (format " + std::to_string(f.format) + ", " +
                        std::to_string(f.bits) + " bits, " + std::to_string(f.channels) + " channels, " +
                        std::to_string(f.rate) + " Hz); use 8- or 16-bit PCM or 32-bit float";
                return false;
            }
            return true;
        }
        // Chunks are padded to an even length: a body of 5 bytes takes 6.
        at = body + size + (size & 1);
    }
    error = name + ": no data chunk";
    return false;
}

// Rounds down, so a cut-off last frame is dropped: 10 bytes of 16-bit stereo make 2 frames. Needs
// a format that ParseWav has accepted.
std::size_t FrameCount(const WavFormat& f)
{
    return f.dataBytes / (static_cast<std::size_t>(f.channels) * static_cast<std::size_t>(f.bits / 8));
}

/// A small deterministic noise source; the same seed gives the same burst on every run.
struct Noise
{
    // Must not start at zero, which the shifts would never leave.
    std::uint32_t state;

    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// The phase is in cycles, not radians, and may grow freely because whole cycles are removed.
// Triangle and saw start at -1, not at zero.
float Wave(Waveform w, double phase)
{
    const double p = phase - std::floor(phase);
    switch (w)
    {
        case Waveform::Sine:
            return static_cast<float>(Trig::Sin(twoPi * p));
        case Waveform::Square:
            return p < 0.5 ? 1.0f : -1.0f;
        case Waveform::Triangle:
            return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
        case Waveform::Saw:
            return static_cast<float>(2 * p - 1);
    }
    return 0;
}

// A path that does not resolve leaves the message to ResolvePath.
bool ReadFile(const std::string& relative, std::string& bytes, std::string& error)
{
    std::optional<std::string> path = Resources::ResolvePath(relative, &error);
    if (!path)
    {
        return false;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in)
    {
        error = relative + ": cannot be opened";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

/// Folds the last `overlap` samples over the first ones with an equal-power blend and drops them: the loop's end
/// then runs into its start without a seam.
void BlendLoopSeam(std::vector<float>& samples, std::size_t overlap)
{
    // The blended head must be shorter than what remains after the cut; otherwise the sound is
    // left as it is.
    if (overlap == 0 || samples.size() <= 2 * overlap)
    {
        return;
    }
    const std::size_t body = samples.size() - overlap;
    for (std::size_t i = 0; i < overlap; ++i)
    {
        // The sine and cosine weights have squares that sum to 1. With 10 samples and an overlap
        // of 2, sample 0 becomes 0.38 of itself plus 0.92 of sample 8, which used to follow sample
        // 7, the new last one.
        const float k = (static_cast<float>(i) + 0.5f) / static_cast<float>(overlap);
        samples[i] = samples[i] * std::sin(1.5707963f * k) + samples[body + i] * std::cos(1.5707963f * k);
    }
    samples.resize(body);
}

} // namespace

// Gives the file's full length, even where DecodeWav would cut it.
bool WavDuration(const std::string& bytes, const std::string& name, float& seconds, std::string& error)
{
    WavFormat f;
    if (!ParseWav(bytes, name, f, error))
    {
        return false;
    }
    seconds = static_cast<float>(static_cast<double>(FrameCount(f)) / f.rate);
    return true;
}

bool DecodeWav(const std::string& bytes, const std::string& name, SampleBuffer& out, std::string& error)
{
    WavFormat f;
    if (!ParseWav(bytes, name, f, error))
    {
        return false;
    }
    const std::size_t frames = FrameCount(f);
    const int bytesPerSample = f.bits / 8;
    // Does no bounds check of its own: frame and channel must lie within what FrameCount and the
    // format allow.
    auto sampleAt = [&](std::size_t frame, int channel) -> float
    {
        const std::size_t at = f.dataOffset + (frame * f.channels + channel) * bytesPerSample;
        if (f.format == 3)
        {
            float v;
            const std::uint32_t raw = Le32(bytes, at);
            std::memcpy(&v, &raw, sizeof v);
            // A NaN or infinity would spread through everything mixed with it, so it becomes
            // silence.
            return std::isfinite(v) ? v : 0.0f;
        }
        if (f.bits == 8)
        {
            // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1 and 255 gives about
            // 0.99.
            return (static_cast<unsigned char>(bytes[at]) - 128) / 128.0f;
        }
        return static_cast<std::int16_t>(Le16(bytes, at)) / 32768.0f;
    };
    // Linear resampling is enough for effects of a phone game; music is synthesised at the mixer's rate anyway.
    const double step = static_cast<double>(f.rate) / audioSampleRate;
    // A 24000 Hz file has a step of 0.5, so 12000 frames become 24000 samples.
    const std::size_t outFrames = std::min(static_cast<std::size_t>(frames / step),
                                           static_cast<std::size_t>(longestSoundSeconds * audioSampleRate));
    out.samples.assign(outFrames, 0.0f);
    for (std::size_t i = 0; i < outFrames; ++i)
    {
        const double src = i * step;
        const std::size_t a = static_cast<std::size_t>(src);
        // The last frame has no successor and is blended with itself. In the middle, with a step
        // of 0.5, output 3 reads position 1.5, halfway between frames 1 and 2.
        const std::size_t b2 = a + 1 < frames ? a + 1 : a;
        const float t = static_cast<float>(src - a);
        float mixed = 0;
        for (int c = 0; c < f.channels; ++c)
        {
            mixed += sampleAt(a, c) * (1 - t) + sampleAt(b2, c) * t;
        }
        // Averaging keeps full-scale channels from adding up past 1.
        out.samples[i] = mixed / f.channels;
    }
    return true;
}

std::string EncodeWav(const std::vector<float>& interleavedStereo, int rate)
{
    std::string b;
    auto put32 = [&](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto put16 = [&](std::uint16_t v)
    {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>(v >> 8));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(interleavedStereo.size() * 2);
    b.reserve(44 + dataBytes);
    b += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36.
    put32(36 + dataBytes);
    b += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(2);
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate) * 4);
    put16(4);
    put16(16);
    b += "data";
    put32(dataBytes);
    for (float s : interleavedStereo)
    {
        const float c = std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps +1 within 16 bits; -1 becomes -32767.
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    return b;
}

// Only the score path sets `out.rate`; the others count on the default of a new buffer.
bool RenderSound(const SoundDef& sound, std::uint32_t seed, SampleBuffer& out, std::string& error)
{
    if (sound.kind == SoundKind::Score)
    {
        out.rate = scoreSampleRate;
        if (sound.score)
        {
            RenderScore(*sound.score, out.samples);
        }
        for (float& s : out.samples)
        {
            s *= sound.gain;
        }
        return true;
    }
    if (sound.kind == SoundKind::Wav)
    {
        std::string bytes;
        if (!ReadFile(sound.file, bytes, error) || !DecodeWav(bytes, sound.file, out, error))
        {
            return false;
        }
        for (float& s : out.samples)
        {
            s *= sound.gain;
        }
        return true;
    }
    // The crossfade is rendered as extra length, which BlendLoopSeam later folds away for layers:
    // 2 s with a 0.5 s tail and a 0.5 s crossfade renders 3 s and keeps 2.5 s.
    const float seconds =
        std::fmin(std::fmax(sound.duration, 0.0f) + sound.tail + sound.crossfade, longestSoundSeconds);
    const std::size_t count = static_cast<std::size_t>(seconds * audioSampleRate);
    out.samples.assign(count, 0.0f);
    if (sound.kind == SoundKind::Silence)
    {
        return true;
    }
    if (sound.kind == SoundKind::Layers)
    {
        for (std::size_t i = 0; i < sound.layers.size(); ++i)
        {
            // Each layer gets its own seed, so two noise layers do not repeat each other: seed 1
            // gives 1, 7920, 15839.
            RenderLayer(sound.layers[i], seed + static_cast<std::uint32_t>(i) * 7919u, audioSampleRate, false,
                        out.samples);
        }
        for (float& s : out.samples)
        {
            s *= sound.gain;
        }
        BlendLoopSeam(out.samples, static_cast<std::size_t>(sound.crossfade * audioSampleRate));
        return true;
    }
    Noise noise{seed != 0 ? seed : 0x9E3779B9u};
    double phase = 0;
    // The lower bound avoids a division by zero and leaves a ramp of about 5 samples when no
    // attack is set.
    const float edge = std::fmax(sound.attack, 1e-4f) * audioSampleRate;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / audioSampleRate;
        float v = 0;
        switch (sound.kind)
        {
            case SoundKind::Tone:
                v = Wave(sound.waveform, phase);
                phase += sound.frequency / audioSampleRate;
                break;
            case SoundKind::Chirp:
            {
                const float k = seconds > 0 ? t / seconds : 0;
                v = Wave(sound.waveform, phase);
                // Adds up the current frequency sample by sample. Multiplying the time by a
                // changing frequency would sweep past the end frequency.
                phase += (sound.frequency + (sound.endFrequency - sound.frequency) * k) / audioSampleRate;
                break;
            }
            case SoundKind::Noise:
                v = noise.Next();
                break;
            default:
                break;
        }
        // Short ramps at both ends: a sound that starts or stops at full amplitude clicks.
        const float fromStart = static_cast<float>(i) / edge;
        const float toEnd = static_cast<float>(count - i) / edge;
        // The smaller ramp wins, so a sound shorter than two ramps never reaches full level: with
        // 480 samples and an edge of 480 it peaks at 0.5.
        const float envelope = std::fmin(1.0f, std::fmin(fromStart, toEnd));
        // After `decay` seconds the level is down to about 37%; zero or less turns the decay off.
        const float decay = sound.decay > 0 ? std::exp(-t / sound.decay) : 1.0f;
        out.samples[i] = v * sound.gain * envelope * decay;
    }
    return true;
}

} // namespace Wistmoor::Platform
