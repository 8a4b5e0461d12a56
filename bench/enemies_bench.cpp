// The cost of patrolling enemies: one second of game time (50 physics steps, 50 frames) of a level where every enemy
// is awake, patrols, listens along the navigation mesh and looks for the player.
#include "core/shared_variables.h"
#include "enemies/base_enemy.h"
#include "enemies/enemy.h"
#include "platform/assets/asset_store.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

// A 120 × 120 floor, the player walking in the middle and `count` enemies on a grid around it, each patrolling
// between two way points 4 units apart; all within the activation distance.
std::unique_ptr<Engine> MakeLevel(int count, bool enemiesIgnoreEachOther)
{
    EngineOptions options;
    options.loadAssets = false;
    options.loadBuildList = false;
    auto engine = std::make_unique<Engine>(options);
    Scene& scene = engine->sceneManager().CreateEmptyScene("EnemyBench");
    scene.settings()["navigation"]["maxAgents"] = 600;

    auto* kind = engine->assets().Create<Enemies::BaseEnemy>("BenchKind");
    kind->walkSpeed = 1.5f;
    kind->walkTurnSpeed = 0.2f;
    kind->runSpeed = 3;
    kind->runTurnSpeed = 0.3f;
    kind->AccelerationTime = 3;
    kind->DeAccelerationTime = 5;
    kind->fieldOfView = 70;
    kind->viewDistance = 6;
    kind->hearingDistance = 3;
    kind->aggroTime = 3;
    kind->embraceDistance = 1;
    kind->embraceDelay = 0.5f;
    auto* moveState = engine->assets().Create<IntVariable>("BenchMoveState");
    moveState->value = 2; // walking: every enemy measures the path to the player every 0.1 s

    GameObject& floor = scene.CreateGameObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    auto& box = floor.AddComponent<BoxCollider>();
    box.size = {120, 1, 120};
    box.walkable = true;

    GameObject& player = scene.CreateGameObject("Player");
    player.tag = "Player";
    player.layer = Layers::NameToLayer("Player");
    auto& body = player.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& capsule = player.AddComponent<CapsuleCollider>();
    capsule.center = {0, 1, 0};
    capsule.radius = 0.3f;
    NavMesh::Rebuild();
    if (enemiesIgnoreEachOther)
    {
        const int enemies = Layers::NameToLayer("Enemies");
        Physics::IgnoreLayerCollision(enemies, enemies);
    }

    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const float spacing = std::min(5.0f, 80.0f / static_cast<float>(side));
    for (int i = 0; i < count; ++i)
    {
        const float x = (static_cast<float>(i % side) - (side - 1) * 0.5f) * spacing;
        const float z = (static_cast<float>(i / side) - (side - 1) * 0.5f) * spacing + 6;
        GameObject& g = scene.CreateGameObject("Enemy" + std::to_string(i));
        g.SetActive(false);
        g.tag = "Enemy";
        g.layer = Layers::NameToLayer("Enemies");
        g.transform().SetPosition({x, 0, z});
        auto& rb = g.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        g.AddComponent<CapsuleCollider>().center = {0, 1, 0};
        g.AddComponent<SphereCollider>();
        g.AddComponent<NavMeshAgent>().updateRotation = false;
        GameObject& cone = scene.CreateGameObject("Cone", &g.transform());
        auto& light = cone.AddComponent<Light>();
        light.type = LightType::Spot;
        auto& enemy = g.AddComponent<Enemies::Enemy>();
        enemy.thisEnemy = kind;
        enemy.playerMoveState = moveState;
        enemy.viewConeLight = &light;
        for (float dx : {-2.0f, 2.0f})
        {
            GameObject& wp = scene.CreateGameObject("WayPoint");
            wp.transform().SetPosition({x + dx, 0, z});
            enemy.wayPoints.emplace_back(&wp);
        }
        g.SetActive(true);
    }
    // Past the first second, so that the behaviour loop and the view test run.
    for (int f = 0; f < 250; ++f)
    {
        engine->Frame(0.02f);
    }
    return engine;
}

void OneSecondOfPatrollingEnemies(benchmark::State& state)
{
    auto engine = MakeLevel(static_cast<int>(state.range(0)), state.range(1) != 0);
    GameObject* player = engine->activeScene()->FindWithTag("Player");
    float t = 0;
    for (auto _ : state)
    {
        for (int f = 0; f < 50; ++f)
        {
            t += 0.02f;
            player->transform().SetPosition({std::sin(t * 0.3f) * 10, 0, -4});
            engine->Frame(0.02f);
        }
    }
}

// The second argument 1 lets the enemies' colliders ignore each other (a level setting), which shows how much of the
// cost is the view spheres overlapping other enemies.
BENCHMARK(OneSecondOfPatrollingEnemies)
    ->ArgsProduct({{1, 10, 100, 500}, {0, 1}})
    ->ArgNames({"enemies", "ignoreEachOther"})
    ->Unit(benchmark::kMillisecond);

} // namespace
