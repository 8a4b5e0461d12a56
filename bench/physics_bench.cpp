#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

#include <benchmark/benchmark.h>
#include <memory>

using namespace Wistmoor::Platform;

namespace
{

std::unique_ptr<Engine> MakeEngine()
{
    EngineOptions options;
    options.loadAssets = false;
    options.loadBuildList = false;
    auto engine = std::make_unique<Engine>(options);
    engine->sceneManager().CreateEmptyScene("Bench");
    return engine;
}

BoxCollider& AddBox(Scene& scene, Vector3 position, Vector3 size)
{
    GameObject& g = scene.CreateGameObject("Box");
    g.transform().SetPosition(position);
    auto& box = g.AddComponent<BoxCollider>();
    box.size = size;
    return box;
}

// A level-sized floor with a grid of 100 static blocks: the scenery every step and ray works against.
void AddLevel(Scene& scene)
{
    AddBox(scene, {0, -0.5f, 0}, {100, 1, 100});
    for (int i = 0; i < 100; ++i)
    {
        AddBox(scene, {(i % 10) * 9.0f - 40, 1, (i / 10) * 9.0f - 40}, {2, 2, 2});
    }
}

// One fixed step with N dynamic capsules walking (moved each step) over the level, contacts and triggers included.
void PhysicsStepWithDynamicBodies(benchmark::State& state)
{
    auto engine = MakeEngine();
    Scene& scene = *engine->activeScene();
    AddLevel(scene);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < state.range(0); ++i)
    {
        GameObject& g = scene.CreateGameObject("Body");
        g.transform().SetPosition({(i % 10) * 9.0f - 44, 1.0f, (i / 10) * 9.0f - 44});
        auto& body = g.AddComponent<Rigidbody>();
        body.constraints = RigidbodyConstraints::FreezeRotation;
        g.AddComponent<CapsuleCollider>();
        bodies.push_back(&body);
    }
    // A trigger volume per ten bodies, as enemies carry.
    for (int i = 0; i < state.range(0) / 10 + 1; ++i)
    {
        AddBox(scene, {i * 9.0f - 44, 1, -44}, {6, 2, 6}).isTrigger = true;
    }
    auto* physics = engine->GetSystem<PhysicsSystem>();
    int step = 0;
    for (auto _ : state)
    {
        float dx = (step++ / 100) % 2 == 0 ? 0.04f : -0.04f;
        for (Rigidbody* b : bodies)
        {
            b->MovePosition(b->transform().position() + Vector3(dx, 0, 0.02f * dx));
        }
        physics->PhysicsStep(0.02f);
    }
}

BENCHMARK(PhysicsStepWithDynamicBodies)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// N rays across the level against a layer mask, as enemies' sight and the player's ground probes cast them.
void RaycastsAcrossTheLevel(benchmark::State& state)
{
    auto engine = MakeEngine();
    AddLevel(*engine->activeScene());
    engine->GetSystem<PhysicsSystem>()->PhysicsStep(0.02f);
    int mask = ~Layers::GetMask({"Enemies", "Ignore Raycast"});
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < state.range(0); ++i)
        {
            float a = static_cast<float>(i) * 0.37f;
            Vector3 origin(std::sin(a) * 45, 1, std::cos(a) * 45);
            hits += Physics::Raycast(origin, Vector3(-origin.x, -0.2f, -origin.z), 60, mask) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(RaycastsAcrossTheLevel)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
