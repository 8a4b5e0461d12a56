// Frames per second of the offscreen renderer at 1280 x 720, per quality level, over a small level-like scene:
// ground, walls, two characters with an enemy's view cone, a glowing orb with fireflies, a terrain with trees and an
// interface. Run: build-NAME/bench/render_bench (it reports an error where EGL is missing).

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "render/offscreen_context.h"
#include "render/renderer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>

namespace
{

using namespace Wistmoor;

// The text is not valid JSON as it stands: the bare word HEIGHTS marks where SceneWithHills puts
// the number array. The terrain's resolution of 33 has to agree with the 33 x 33 values generated
// there.
const char* const sceneText = R"({"name": "RenderBench", "objects": [
  {"id": "camera", "name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -11], "rotation": [24, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 55}]},
  {"id": "sun", "name": "Moon", "rotation": [55, -35, 0],
   "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.8, "shadows": "Soft"}]},
  {"id": "ground", "name": "Ground", "position": [0, -0.5, 0], "scale": [40, 1, 40],
   "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"color": [0.36, 0.42, 0.3]}}]},
  {"id": "terrain", "name": "Hills", "position": [-40, 0, 12], "components": [{"type": "Terrain",
   "size": [80, 6, 40], "resolution": 33, "heights": HEIGHTS, "layers": [{"diffuseTexture": "Textures/Grass_01"}]}]},
  {"id": "wall1", "name": "Wall", "position": [-3, 1, 2], "scale": [2, 2, 0.6],
   "components": [{"type": "MeshRenderer", "mesh": "Cube"}]},
  {"id": "wall2", "name": "Wall", "position": [2, 1, 5], "scale": [4, 2, 0.6],
   "components": [{"type": "MeshRenderer", "mesh": "Cube"}]},
  {"id": "player", "name": "Player", "tag": "Player", "position": [-4, 0, -3],
   "components": [{"type": "Animator"}]},
  {"id": "enemy", "name": "Enemy", "tag": "Enemy", "position": [3, 0, 3], "rotation": [0, -120, 0],
   "components": [{"type": "Animator"}],
   "children": [{"id": "cone", "name": "ConeLight", "position": [0, 1.6, 0.2], "rotation": [12, 0, 0],
                 "components": [{"type": "Light", "lightType": "Spot", "color": [1, 0.25, 0.15], "intensity": 4,
                                 "range": 8, "spotAngle": 50}]}]},
  {"id": "orb", "name": "MemoryOrb", "position": [4, 1.2, -2], "scale": [0.6, 0.6, 0.6],
   "components": [{"type": "MeshRenderer", "mesh": "Sphere",
                   "material": {"color": [0.1, 0.1, 0.2], "colors": {"_Emission": [0.4, 0.7, 1]}}},
                  {"type": "Light", "lightType": "Point", "color": [0.4, 0.7, 1], "intensity": 1.5, "range": 4}]},
  {"id": "fireflies", "name": "Fireflies", "position": [4, 1, -2], "rotation": [-90, 0, 0],
   "components": [{"type": "ParticleSystem", "startSize": 0.15, "rateOverTime": 100, "startLifetime": 3}]},
  {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "title", "name": "Title", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
     "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [30, -24], "sizeDelta": [700, 60]},
     {"type": "Text", "text": "Forest", "fontSize": 40}]}]}
]})";

// Rolling hills for the terrain: 33 x 33 heights, 0..1 of its height.
std::string SceneWithHills()
{
    // Builds the array row by row, with x running fastest within each z, and writes it as JSON
    // text.
    std::string heights = "[";
    for (int z = 0; z < 33; ++z)
    {
        for (int x = 0; x < 33; ++x)
        {
            // The two waves swing by 0.25 each around 0.5, so the sum cannot leave 0..1. At x = 0,
            // z = 0 it is 0.5 + 0 + 0.25 = 0.75.
            const double h = 0.5 + 0.25 * std::sin(x * 0.4) + 0.25 * std::cos(z * 0.3);
            // The sum x + z is zero only for the first value, so a comma goes before each value
            // but that one: "[0.750000,0.847355,...".
            heights += (x + z > 0 ? "," : "") + std::to_string(h);
        }
    }
    std::string text = sceneText;
    // The search is case-sensitive, so it passes over the key "heights" and stops at the
    // placeholder. The 7 is the placeholder's length and must change with it; the closing bracket
    // is added here because the loop leaves the array open.
    return text.replace(text.find("HEIGHTS"), 7, heights + "]");
}

// Sets up the context, engine and renderer once per run, outside the timed loop. The context is
// declared first, so it is destroyed last and outlives the renderer that draws with it.
void RenderFrame(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    std::string error;
    auto context = Render::OffscreenContext::Create(1280, 720, error);
    if (context == nullptr)
    {
        state.SkipWithError(("no offscreen OpenGL: " + error).c_str());
        // SkipWithError only marks the run as failed and does not leave the function, so each
        // failure path has to return by itself.
        return;
    }
    Platform::EngineOptions options;
    options.loadBuildList = false;
    Platform::Engine engine(options);
    auto loaded = engine.sceneManager().LoadSceneFromText(SceneWithHills(), "RenderBench");
    if (!loaded.ok)
    {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    engine.quality().SetQualityLevel(level);
    // Advances the game by 50 x 0.02 = 1 second before timing starts, so that the fireflies, at a
    // rate of 100 per second, have time to appear. The quality level is set before these frames.
    for (int i = 0; i < 50; ++i)
    {
        engine.Frame(0.02f);
    }
    Render::Renderer renderer;
    if (!renderer.Initialize(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // Reading the pixels back makes each iteration wait for the whole frame, as a screenshot or a swap would.
    for (auto _ : state)
    {
        // The engine is not stepped inside the loop, so the iterations all draw the same moment
        // and game simulation stays out of the measured time.
        renderer.Draw(engine, context->framebuffer(), 1280, 720, {});
        benchmark::DoNotOptimize(context->ReadPixels());
    }
    // A rate counter is divided by the elapsed time, so 120 iterations in 2 seconds are reported
    // as 60.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(Platform::Quality::LevelName(level)) + " on " + context->rendererName());
    // Runs while the context still exists. The early returns above need no such call, because they
    // all come before Initialize has succeeded.
    renderer.Shutdown();
}

// DenseRange includes both ends, giving six runs whose argument, 0 to 5, arrives as
// state.range(0). Real time is used because CPU time would leave out the time spent waiting for
// the drawing to finish.
BENCHMARK(RenderFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
