#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

constexpr float openFilter = 19000;

/// The one-pole low-pass coefficient for a cutoff; 1 passes everything.
float FilterCoefficient(float hz)
{
    if (hz >= openFilter)
    {
        return 1;
    }
    return 1.0f - std::exp(-6.2831853f * std::max(hz, 20.0f) / static_cast<float>(audioSampleRate));
}

/// Equal-power panning, scaled so that a centred voice plays at its gain on both sides.
void PanGains(float pan, float gain, float& left, float& right)
{
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.78539816f;
    left = gain * 1.41421356f * std::cos(angle);
    right = gain * 1.41421356f * std::sin(angle);
}

void MixOne(MixVoice& voice, float* out, float* send, int frames)
{
    const float* samples = voice.buffer->samples.data();
    const std::size_t length = voice.buffer->samples.size();
    const double end = static_cast<double>(length);
    const double step = std::max(voice.target.pitch, 0.01f) * static_cast<double>(voice.buffer->rate) /
                        static_cast<double>(audioSampleRate);
    float targetLeft = 0;
    float targetRight = 0;
    PanGains(voice.target.pan, voice.target.gain, targetLeft, targetRight);
    const float targetCoefficient = FilterCoefficient(voice.target.lowpass);
    // The send follows the voice's gain: a quiet or distant voice reverberates as quietly.
    const float targetSend = voice.target.reverb * voice.target.gain;
    if (!voice.started)
    {
        // A voice fades in from silence over its first block, but starts with its filter and send already set.
        voice.started = true;
        voice.filterCoefficient = targetCoefficient;
        voice.send = targetSend;
    }
    const float inv = 1.0f / static_cast<float>(frames);
    const float dLeft = (targetLeft - voice.left) * inv;
    const float dRight = (targetRight - voice.right) * inv;
    const float dSend = (targetSend - voice.send) * inv;
    const float dCoefficient = (targetCoefficient - voice.filterCoefficient) * inv;
    float left = voice.left;
    float right = voice.right;
    float sendGain = voice.send;
    float c = voice.filterCoefficient;
    float z = voice.filterState;
    double cursor = voice.cursor;
    int f = 0;
    for (; f < frames; ++f)
    {
        if (cursor >= end)
        {
            if (!voice.target.looping)
            {
                voice.finished = true;
                break;
            }
            cursor = std::fmod(cursor, end);
        }
        const std::size_t i = static_cast<std::size_t>(cursor);
        const float frac = static_cast<float>(cursor - static_cast<double>(i));
        const float a = samples[i];
        const float b = i + 1 < length ? samples[i + 1] : (voice.target.looping ? samples[0] : a);
        z += c * (a + (b - a) * frac - z);
        out[2 * f] += z * left;
        out[2 * f + 1] += z * right;
        if (send != nullptr)
        {
            send[f] += z * sendGain;
        }
        left += dLeft;
        right += dRight;
        sendGain += dSend;
        c += dCoefficient;
        cursor += step;
    }
    voice.cursor = cursor;
    voice.left = targetLeft;
    voice.right = targetRight;
    voice.send = targetSend;
    voice.filterCoefficient = targetCoefficient;
    voice.filterState = z;
}

} // namespace

void MixVoices(MixVoice* voices, std::size_t count, float* out, float* send, int frames)
{
    if (frames <= 0)
    {
        return;
    }
    for (std::size_t v = 0; v < count; ++v)
    {
        MixVoice& voice = voices[v];
        if (voice.target.paused || voice.finished || !voice.buffer || voice.buffer->samples.empty())
        {
            continue;
        }
        MixOne(voice, out, send, frames);
    }
}

//--- Reverb

Reverb::Reverb()
{
    // Mutually prime lengths (samples at 48 kHz) so that the echoes do not pile up on one pitch; the right side is a
    // little longer than the left, which spreads a mono send into stereo.
    // clang-format off
    const std::size_t combs[8] = {1557, 1617, 1491, 1422,   1580, 1640, 1514, 1445};
    const std::size_t allPasses[4] = {556, 341,   579, 364};
    // clang-format on
    for (std::size_t i = 0; i < 8; ++i)
    {
        _combs[i].line.assign(combs[i], 0.0f);
    }
    for (std::size_t i = 0; i < 4; ++i)
    {
        _allPasses[i].line.assign(allPasses[i], 0.0f);
    }
}

void Reverb::Process(const float* send, float* out, int frames)
{
    constexpr float feedback = 0.82f;
    constexpr float damping = 0.3f;
    for (int f = 0; f < frames; ++f)
    {
        const float x = send[f];
        for (int side = 0; side < 2; ++side)
        {
            float wet = 0;
            for (int k = 0; k < 4; ++k)
            {
                Comb& c = _combs[static_cast<std::size_t>(side * 4 + k)];
                const float y = c.line[c.at];
                c.store = y * (1 - damping) + c.store * damping;
                c.line[c.at] = x + c.store * feedback;
                c.at = c.at + 1 == c.line.size() ? 0 : c.at + 1;
                wet += y;
            }
            wet *= 0.25f;
            for (int k = 0; k < 2; ++k)
            {
                AllPass& a = _allPasses[static_cast<std::size_t>(side * 2 + k)];
                const float b = a.line[a.at];
                a.line[a.at] = wet + b * 0.5f;
                a.at = a.at + 1 == a.line.size() ? 0 : a.at + 1;
                wet = b - wet;
            }
            out[2 * f + side] += 0.6f * wet;
        }
    }
}

//--- Limiter

void Limiter::Process(float* interleaved, int frames)
{
    // About 0.2 s to recover after a peak: quick enough not to pump, slow enough not to distort a low note.
    const float release = std::exp(-1.0f / (0.2f * static_cast<float>(audioSampleRate)));
    for (int f = 0; f < frames; ++f)
    {
        float& l = interleaved[2 * f];
        float& r = interleaved[2 * f + 1];
        if (!std::isfinite(l) || !std::isfinite(r))
        {
            l = 0;
            r = 0;
        }
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // The envelope never falls below the current peak, so the gain below always brings it under the ceiling.
        envelope = peak > envelope ? peak : envelope * release + peak * (1 - release);
        if (envelope > ceiling)
        {
            const float g = ceiling / envelope;
            l *= g;
            r *= g;
        }
    }
}

//--- Mixer

void Mixer::Start(PlayingId id, int stem, std::shared_ptr<const SampleBuffer> buffer, const MixTarget& target,
                  double cursor)
{
    MixVoice v;
    v.id = id;
    v.stem = stem;
    v.cursor = cursor;
    v.buffer = std::move(buffer);
    v.target = target;
    std::lock_guard lock(_mutex);
    _voices.push_back(std::move(v));
}

void Mixer::Start(PlayingId id, std::shared_ptr<const SampleBuffer> buffer, bool looping, float gain,
                  std::size_t cursor)
{
    MixTarget t;
    t.gain = gain;
    t.looping = looping;
    Start(id, 0, std::move(buffer), t, static_cast<double>(cursor));
}

void Mixer::Set(PlayingId id, int stem, const MixTarget& target)
{
    std::lock_guard lock(_mutex);
    for (MixVoice& v : _voices)
    {
        if (v.id == id && v.stem == stem)
        {
            v.target = target;
        }
    }
}

void Mixer::End(PlayingId id)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_voices, [&](const MixVoice& v) { return v.id == id; });
}

void Mixer::End(PlayingId id, int stem)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_voices, [&](const MixVoice& v) { return v.id == id && v.stem == stem; });
}

void Mixer::EndAll()
{
    std::lock_guard lock(_mutex);
    _voices.clear();
}

void Mixer::Render(float* out, int frames)
{
    if (frames <= 0)
    {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(frames);
    std::fill(out, out + 2 * n, 0.0f);
    {
        std::lock_guard lock(_mutex);
        // The device asks for the same block size every time; this grows once, not per block.
        if (_send.size() < n)
        {
            _send.resize(n);
        }
        std::fill(_send.begin(), _send.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        MixVoices(_voices.data(), _voices.size(), out, _send.data(), frames);
        // Played-out sounds leave the mix; the main thread still times the event and ends it itself.
        std::erase_if(_voices, [](const MixVoice& v) { return v.finished; });
        _reverb.Process(_send.data(), out, frames);
        _limiter.Process(out, frames);
    }
}

std::size_t Mixer::voiceCount() const
{
    std::lock_guard lock(_mutex);
    return _voices.size();
}

} // namespace Wistmoor::Platform
