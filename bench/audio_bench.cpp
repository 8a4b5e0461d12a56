// The mixer's kernel: how much faster than real time it mixes simultaneous voices at 48 kHz.
//
// The device asks for blocks of 512 frames; one second of audio is 94 such blocks. "realtime" is seconds of audio
// mixed per second of one core; the audio thread must stay far above 1 with 64 voices.

#include "platform/audio/mixer.h"
#include "platform/audio/sound_synth.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

using namespace Wistmoor::Platform;

namespace
{

std::vector<std::shared_ptr<const SampleBuffer>> Sounds()
{
    std::vector<std::shared_ptr<const SampleBuffer>> sounds;
    const SoundKind kinds[] = {SoundKind::Tone, SoundKind::Noise, SoundKind::Chirp};
    for (int i = 0; i < 6; ++i)
    {
        SoundDef def;
        def.kind = kinds[i % 3];
        // Lengths that do not divide the block, so every voice wraps or ends mid-block now and then.
        def.duration = 0.37f + 0.29f * static_cast<float>(i);
        def.frequency = 110.0f * static_cast<float>(i + 1);
        def.endFrequency = def.frequency * 2;
        auto buffer = std::make_shared<SampleBuffer>();
        std::string error;
        RenderSound(def, static_cast<std::uint32_t>(i + 1), *buffer, error);
        sounds.push_back(buffer);
    }
    return sounds;
}

void BM_MixOneSecond(benchmark::State& state)
{
    const int voiceCount = static_cast<int>(state.range(0));
    const auto sounds = Sounds();
    std::vector<MixVoice> voices(static_cast<std::size_t>(voiceCount));
    for (int i = 0; i < voiceCount; ++i)
    {
        MixVoice& v = voices[static_cast<std::size_t>(i)];
        v.id = static_cast<PlayingId>(i + 1);
        v.buffer = sounds[static_cast<std::size_t>(i) % sounds.size()];
        v.target.looping = true;
        v.target.gain = 0.5f + 0.5f * static_cast<float>(i % 2);
    }
    constexpr int block = 512;
    std::vector<float> out(2 * block);
    const int blocksPerSecond = (audioSampleRate + block - 1) / block;
    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            std::fill(out.begin(), out.end(), 0.0f);
            MixVoices(voices.data(), voices.size(), out.data(), nullptr, block);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * voiceCount * blocksPerSecond * block);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["voice_seconds"] =
        benchmark::Counter(static_cast<double>(state.iterations() * voiceCount), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MixOneSecond)->Arg(1)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace
