// The mixer's kernel: how much faster than real time it mixes simultaneous voices at 48 kHz.
//
// The device asks for blocks of 512 frames; one second of audio is 94 such blocks. "realtime" is seconds of audio
// mixed per second of one core; the audio thread must stay far above 1 with 64 voices.

#include "platform/audio/audio_engine.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sound_synth.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <utility>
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

// A busy moment of the forest chase, mixed as the game mixes it: the level's music with its chase layer at full,
// the night ambience, three guards breathing and growling around the camera (one behind a wall, so its rays find
// the wall), footsteps four times a second and a spotted stinger every two seconds. "realtime" is seconds of output
// per second of one core, the engine's per-frame output work included.
void BM_ChaseMoment(benchmark::State& state)
{
    EngineOptions options;
    options.loadAssets = false;
    options.loadBuildList = false;
    Engine engine(options);
    Scene& scene = engine.sceneManager().CreateEmptyScene("forest");
    AudioEngine& audio = *engine.GetSystem<AudioEngine>();
    if (!audio.LoadProject())
    {
        state.SkipWithError("the game's audio project could not be read");
        return;
    }
    GameObject& camera = scene.CreateGameObject("Camera");
    camera.transform().SetPosition({0, 3, -6});
    camera.AddComponent<Camera>();
    GameObject& wall = scene.CreateGameObject("Wall");
    wall.transform().SetPosition({6, 1, 4});
    wall.AddComponent<BoxCollider>().size = {1, 4, 6};
    GameObject& foot = scene.CreateGameObject("Foot");
    std::vector<GameObject*> guards;
    const Vector3 places[] = {{-5, 0, 6}, {9, 0, 5}, {2, 0, 14}};
    for (const Vector3& at : places)
    {
        GameObject& g = scene.CreateGameObject("Guard");
        g.transform().SetPosition(at);
        guards.push_back(&g);
    }
    audio.StartCapture();
    audio.PostEvent("Play_Music_Level", nullptr);
    audio.PostEvent("Play_Ambience", nullptr);
    audio.SetRTPCValue("EnemySpeed", 4);
    audio.SetRTPCValue("ChaseDistance", 6);
    // The forest's positioned night around the chase.
    const std::pair<const char*, Vector3> emitters[] = {{"Play_Insects", {8, 0, 10}},
                                                        {"Play_Insects", {-10, 0, 4}},
                                                        {"Play_Owl", {4, 6, 20}},
                                                        {"Play_Stream", {0, 0, 8}}};
    for (const auto& [event, at] : emitters)
    {
        GameObject& emitter = scene.CreateGameObject(event);
        emitter.transform().SetPosition(at);
        audio.PostEvent(event, &emitter);
    }
    audio.SetRTPCValue("PlayerMotionState", 3);
    const char* surfaces[] = {"Grass", "Stone", "Wood", "Water", "Peat"};
    int frame = 0;
    auto second = [&]
    {
        for (int f = 0; f < 50; ++f, ++frame)
        {
            if (frame % 12 == 0)
            {
                audio.SetSwitch("Surface", surfaces[(frame / 12) % 5], &foot);
                audio.PostEvent("Play_Footstep", &foot);
            }
            if (frame % 25 == 0)
            {
                audio.PostEvent("Play_Enemy_Onset", guards[static_cast<std::size_t>(frame / 25) % 3]);
            }
            if (frame % 100 == 0)
            {
                audio.PostEvent("Play_Enemy_Spot", guards[0]);
            }
            engine.Frame(0.02f);
        }
        return audio.TakeCaptured();
    };
    // The first seconds render the sounds' samples once; what is measured is the mix that follows.
    for (int warm = 0; warm < 4; ++warm)
    {
        second();
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(second().data());
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ChaseMoment)->Unit(benchmark::kMillisecond);

} // namespace
