/*
 * Measures what an engine frame costs when a scene holds 1, 16 or 64 animated characters.
 * CharacterAssets writes a clip and a two-state controller as JSON text; AdvanceCharacters loads
 * it into an engine started without the game's own assets, gives each object an Animator and times
 * the frames while flipping Speed to trigger transitions.
 */
#include "platform/animation/animator.h"
#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace Wistmoor::Platform;

namespace
{

// A character-sized clip: 24 joints, the root and the object's own transform, looping, with two footstep events.
std::string CharacterAssets()
{
    std::string curves;
    for (int j = 0; j < 24; ++j)
    {
        // Each key is a time followed by three values; the first and last match, so the loop
        // closes without a jump. Every entry ends in a comma because the two property curves
        // follow.
        curves += R"({"joint": "Joint)" + std::to_string(j) +
                  R"(", "keys": [[0, 0, 0, 0], [0.25, 10, 5, 0], [0.5, 0, 10, 5], [0.75, -10, 5, 0], [1, 0, 0, 0]]},)";
    }
    curves += R"({"property": "rootPosition", "keys": [[0, 0, 0, 0], [1, 0, 0, 1]]},)";
    curves += R"({"property": "position", "keys": [[0, 0, 0, 0], [1, 0, 0.1, 0]]})";
    return R"({"assets": [
        {"type": "AnimationClip", "name": "WalkCycle", "length": 1, "loop": true, "curves": [)" +
           curves + R"(], "events": [{"time": 0.25, "function": "FootL"}, {"time": 0.75, "function": "FootR"}]},
        {"type": "AnimatorController", "name": "Character",
         "parameters": [{"name": "Speed", "type": "float"}],
         "layers": [{"states": [{"name": "Idle", "clip": "WalkCycle", "speed": 0.5}, {"name": "Walk", "clip": "WalkCycle"}],
                     "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.2,
                                      "conditions": [{"parameter": "Speed", "mode": "greater", "value": 0.5}]},
                                     {"from": "Walk", "to": "Idle", "duration": 0.2,
                                      "conditions": [{"parameter": "Speed", "mode": "less", "value": 0.5}]}]}]}]})";
}

// One animation step of a scene of characters, half of them cross-fading at any time: the frame's animation cost.
void AdvanceCharacters(benchmark::State& state)
{
    Log::SetStderrEnabled(false);
    EngineOptions options;
    options.loadAssets = false;
    options.loadBuildList = false;
    Engine engine(options);
    engine.assets().LoadText(CharacterAssets(), "bench.json");
    Scene& scene = engine.sceneManager().CreateEmptyScene("Bench");
    const int count = static_cast<int>(state.range(0));
    std::vector<Animator*> animators;
    for (int i = 0; i < count; ++i)
    {
        Animator& a = scene.CreateGameObject("Character" + std::to_string(i)).AddComponent<Animator>();
        a.SetController(engine.assets().Find<AnimatorController>("Character"));
        animators.push_back(&a);
    }
    long long frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            // Speed switches between 1 and 0 every 15 frames, or 0.3 s, crossing the 0.5 threshold
            // both ways. Adding i staggers the characters: at frame 0, number 0 gets 1 while
            // number 15 gets 0.
            animators[static_cast<std::size_t>(i)]->SetFloat("Speed", ((frame + i) / 15) % 2 == 0 ? 1.0f : 0.0f);
        }
        engine.Frame(0.02f);
        ++frame;
    }
    // Counts one item per character and frame, so the rates of differently sized scenes can be
    // compared: 100 frames of 16 characters give 1600 items.
    state.SetItemsProcessed(state.iterations() * count);
    Log::SetStderrEnabled(true);
}

BENCHMARK(AdvanceCharacters)->Arg(1)->Arg(16)->Arg(64);

} // namespace
