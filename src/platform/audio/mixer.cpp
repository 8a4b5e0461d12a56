#include "platform/audio/mixer.h"

#include <algorithm>

namespace Wistmoor::Platform
{

void MixVoices(MixVoice* voices, std::size_t count, float* out, int frames)
{
    if (frames <= 0)
    {
        return;
    }
    const float invFrames = 1.0f / static_cast<float>(frames);
    for (std::size_t v = 0; v < count; ++v)
    {
        MixVoice& voice = voices[v];
        if (voice.paused || voice.finished || !voice.buffer || voice.buffer->samples.empty())
        {
            continue;
        }
        const float* samples = voice.buffer->samples.data();
        const std::size_t length = voice.buffer->samples.size();
        float gain = voice.currentGain;
        const float step = (voice.targetGain - voice.currentGain) * invFrames;
        std::size_t cursor = voice.cursor;
        int f = 0;
        while (f < frames)
        {
            if (cursor >= length)
            {
                if (!voice.looping)
                {
                    voice.finished = true;
                    break;
                }
                cursor = 0;
            }
            // Run to the end of the block or of the sound, whichever comes first, without a branch per sample.
            const int run =
                static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(frames - f), length - cursor));
            float* o = out + 2 * f;
            const float* s = samples + cursor;
            for (int i = 0; i < run; ++i)
            {
                const float x = s[i] * gain;
                o[2 * i] += x;
                o[2 * i + 1] += x;
                gain += step;
            }
            f += run;
            cursor += static_cast<std::size_t>(run);
        }
        voice.cursor = cursor;
        voice.currentGain = voice.targetGain;
    }
}

void Mixer::Start(PlayingId id, std::shared_ptr<const SampleBuffer> buffer, bool looping, float gain,
                  std::size_t cursor)
{
    MixVoice v;
    v.id = id;
    v.cursor = cursor;
    v.buffer = std::move(buffer);
    v.looping = looping;
    v.targetGain = gain;
    v.currentGain = 0;
    std::lock_guard lock(_mutex);
    _voices.push_back(std::move(v));
}

void Mixer::Set(PlayingId id, float gain, bool paused, bool looping)
{
    std::lock_guard lock(_mutex);
    for (MixVoice& v : _voices)
    {
        if (v.id == id)
        {
            v.targetGain = gain;
            v.paused = paused;
            v.looping = looping;
        }
    }
}

void Mixer::End(PlayingId id)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_voices, [&](const MixVoice& v) { return v.id == id; });
}

void Mixer::EndAll()
{
    std::lock_guard lock(_mutex);
    _voices.clear();
}

void Mixer::Render(float* out, int frames)
{
    std::fill(out, out + 2 * static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
    {
        std::lock_guard lock(_mutex);
        MixVoices(_voices.data(), _voices.size(), out, frames);
        // Played-out sounds leave the mix; the main thread still times the event and ends it itself.
        std::erase_if(_voices, [](const MixVoice& v) { return v.finished; });
    }
    for (int i = 0; i < 2 * frames; ++i)
    {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

std::size_t Mixer::voiceCount() const
{
    std::lock_guard lock(_mutex);
    return _voices.size();
}

} // namespace Wistmoor::Platform
