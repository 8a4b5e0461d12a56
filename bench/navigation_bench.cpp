/*
 * Times three navigation costs on one generated level: building the mesh, finding paths over it
 * and moving a crowd of agents on it. Each benchmark makes its own engine and level, and the
 * static NavMesh calls are handed neither, so the engine has to stay alive while they run. The
 * path and crowd benchmarks build the mesh before their timed loops, which keeps that cost out of
 * their figures.
 */
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

using namespace Wistmoor::Platform;

namespace
{

// A small deterministic generator, so that every run asks the same questions.
struct Lcg
{
    std::uint32_t state = 12345;

    float Next(float lo, float hi)
    {
        // Relies on unsigned wrap-around at 2^32. The upper 24 bits fit a float exactly, so the
        // fraction runs from 0 to just under 1.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

// A 100 × 100 unit level: a walkable floor with 120 blocks and a few long walls.
std::unique_ptr<Engine> MakeLevel()
{
    EngineOptions options;
    options.loadAssets = false;
    options.loadBuildList = false;
    auto engine = std::make_unique<Engine>(options);
    Scene& scene = engine->sceneManager().CreateEmptyScene("Bench");
    // Leaves room for the largest crowd below, 500 agents.
    scene.settings()["navigation"]["maxAgents"] = 512;
    auto add = [&](Vector3 p, Vector3 size, bool walkable)
    {
        GameObject& g = scene.CreateGameObject("Block");
        g.transform().SetPosition(p);
        auto& box = g.AddComponent<BoxCollider>();
        box.size = size;
        box.walkable = walkable;
    };
    add({0, -0.5f, 0}, {100, 1, 100}, true);
    Lcg rng;
    for (int i = 0; i < 120; ++i)
    {
        add({rng.Next(-45, 45), 1, rng.Next(-45, 45)}, {rng.Next(1, 4), 2, rng.Next(1, 4)}, false);
    }
    for (int i = 0; i < 4; ++i)
    {
        // Walls stand at x = -30, -10, 10 and 30. The first spans z = -10 to 40, the next -40 to
        // 10, so the wide gap changes sides and crossing paths have to weave.
        add({-30.0f + i * 20, 1, i % 2 == 0 ? 15.0f : -15.0f}, {1, 2, 50}, false);
    }
    return engine;
}

void BuildLevelSizedMesh(benchmark::State& state)
{
    auto engine = MakeLevel();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(NavMesh::Rebuild());
    }
}

BENCHMARK(BuildLevelSizedMesh)->Unit(benchmark::kMillisecond);

void PathQueriesOnALevelSizedMesh(benchmark::State& state)
{
    auto engine = MakeLevel();
    NavMesh::Rebuild();
    Lcg rng;
    NavMeshPath path;
    int found = 0;
    for (auto _ : state)
    {
        Vector3 a(rng.Next(-48, 48), 0, rng.Next(-48, 48));
        Vector3 b(rng.Next(-48, 48), 0, rng.Next(-48, 48));
        found += NavMesh::CalculatePath(a, b, path) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
    // Failed searches count too: the rate is of queries asked, not of paths found.
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(PathQueriesOnALevelSizedMesh);

// One frame of the crowd with N agents walking to random targets, new ones given as they arrive.
void AgentUpdate(benchmark::State& state)
{
    auto engine = MakeLevel();
    Scene& scene = *engine->activeScene();
    Lcg rng;
    std::vector<NavMeshAgent*> agents;
    NavMesh::Rebuild();
    for (int i = 0; i < state.range(0); ++i)
    {
        GameObject& g = scene.CreateGameObject("Agent");
        NavMeshHit hit;
        // Draws again until a point lies within 0.5 of the mesh, so the mesh has to be built
        // first.
        while (!NavMesh::SamplePosition({rng.Next(-48, 48), 0, rng.Next(-48, 48)}, hit, 0.5f))
        {
        }
        g.transform().SetPosition(hit.position);
        agents.push_back(&g.AddComponent<NavMeshAgent>());
    }
    auto* navigation = engine->GetSystem<NavigationSystem>();
    for (auto _ : state)
    {
        for (NavMeshAgent* a : agents)
        {
            // New targets are requested inside the timed loop, so their cost is part of the frame.
            if (!a->hasPath())
            {
                a->SetDestination({rng.Next(-48, 48), 0, rng.Next(-48, 48)});
            }
        }
        navigation->Animate(0.02f);
    }
}

BENCHMARK(AgentUpdate)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
