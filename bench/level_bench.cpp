// The first level as a player meets it: the prologue, played by the walkthrough past its menu and opening until the
// player is out in the level. Measures frames per second of the headless simulation (no rendering), and of the
// offscreen renderer at 1280 x 720 per quality level. Run: build-NAME/bench/level_bench.

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/resources.h"
#include "render/offscreen_context.h"
#include "render/renderer.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace
{

using namespace Wistmoor;

// Game seconds of the walkthrough after which the player walks the first level (menu, splash and the opening
// cut-scene are behind).
constexpr float inTheLevel = 20;

// An engine in the first level with the walkthrough playing on; null with `error` when the game cannot start.
std::unique_ptr<Platform::Engine> FirstLevel(std::string& error)
{
    Platform::EngineOptions options;
    options.preferencesPath = ":memory:";
    auto engine = std::make_unique<Platform::Engine>(options);
    Platform::InputScriptParseResult script =
        Platform::LoadInputScript(Platform::Resources::Root() + "/demo/walkthrough.input");
    if (!script.ok())
    {
        error = script.error;
        return nullptr;
    }
    engine->GetSystem<Platform::Input>()->PlayScript(std::move(script.script));
    const Platform::SceneLoadResult loaded = engine->sceneManager().LoadSceneNow(0);
    if (!loaded.ok)
    {
        error = loaded.error;
        return nullptr;
    }
    for (int i = 0; i < static_cast<int>(inTheLevel * 50); ++i)
    {
        engine->Frame(0.02f);
    }
    return engine;
}

void SimulateFirstLevel(benchmark::State& state)
{
    std::string error;
    auto engine = FirstLevel(error);
    if (engine == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        engine->Frame(0.02f);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RenderFirstLevel(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    std::string error;
    auto context = Render::OffscreenContext::Create(1280, 720, error);
    if (context == nullptr)
    {
        state.SkipWithError(("no offscreen OpenGL: " + error).c_str());
        return;
    }
    auto engine = FirstLevel(error);
    if (engine == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    engine->quality().SetQualityLevel(level);
    Render::Renderer renderer;
    if (!renderer.Initialize(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // Reading the pixels back makes each iteration wait for the whole frame, as a swap would.
    for (auto _ : state)
    {
        renderer.Draw(*engine, context->framebuffer(), 1280, 720, {});
        benchmark::DoNotOptimize(context->ReadPixels());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(Platform::Quality::LevelName(level)) + " on " + context->rendererName());
    renderer.Shutdown();
}

} // namespace

// A fixed number of frames, so that every run simulates the same stretch of the walkthrough.
BENCHMARK(SimulateFirstLevel)->Iterations(1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderFirstLevel)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
