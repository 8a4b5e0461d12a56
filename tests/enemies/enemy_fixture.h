#pragma once

#include "core/game_events.h"
#include "core/shared_variables.h"
#include "enemies/base_enemy.h"
#include "enemies/enemy.h"
#include "enemies/way_point.h"
#include "platform/animation/animator.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/scene/layers.h"
#include "player/movement.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// Counts the death channel's raises.
struct DeathCounter : IGameEventListener<Void>
{
    int raises = 0;
    float lastTime = -1;
    Platform::Engine* engine = nullptr;

    void OnEventRaised(Void) override
    {
        ++raises;
        lastTime = engine->time().time();
    }
};

/// A 40 × 40 walkable floor with its top at y = 0, a player and patrolling enemies built in code. The player is a
/// kinematic body moved by setting its position; its movement state is `moveState`, set by the test.
struct EnemyFixture
{
    TestWorld w;
    Enemies::BaseEnemy& kind = w.Asset<Enemies::BaseEnemy>("TestKind");
    IntVariable& moveState = w.Asset<IntVariable>("TestMoveState");
    VoidEvent& died = w.Asset<VoidEvent>("PlayerDied");
    DeathCounter deaths;
    Platform::GameObject* player = nullptr;
    Movement* movement = nullptr;

    EnemyFixture()
    {
        kind.walkSpeed = 2;
        kind.walkTurnSpeed = 1;
        kind.runSpeed = 3;
        kind.runTurnSpeed = 1;
        kind.AccelerationTime = 100;
        kind.DeAccelerationTime = 100;
        kind.fieldOfView = 90;
        kind.viewDistance = 8;
        kind.hearingDistance = 5;
        kind.aggroTime = 2;
        kind.pushedDownDuration = 3;
        kind.embraceDistance = 1;
        kind.embraceDelay = 0.5f;
        deaths.engine = &w.engine();
        died.RegisterListener(&deaths);
        Platform::GameObject& floor = w.Create("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        auto& box = floor.AddComponent<Platform::BoxCollider>();
        box.size = {40, 1, 40};
        box.walkable = true;
    }

    ~EnemyFixture() { died.UnregisterListener(&deaths); }

    /// A solid block that cuts the floor and stops rays.
    void AddWall(Platform::Vector3 center, Platform::Vector3 size)
    {
        Platform::GameObject& g = w.Create("Wall");
        g.transform().SetPosition(center);
        g.AddComponent<Platform::BoxCollider>().size = size;
    }

    /// The player at `position`; with `withMovement` it carries the movement controller too.
    Platform::GameObject& AddPlayer(Platform::Vector3 position, bool withMovement = false)
    {
        Platform::GameObject& p = w.Create("Player");
        p.SetActive(false);
        p.tag = "Player";
        p.layer = Platform::Layers::NameToLayer("Player");
        p.transform().SetPosition(position);
        auto& body = p.AddComponent<Platform::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        auto& capsule = p.AddComponent<Platform::CapsuleCollider>();
        capsule.center = {0, 1, 0};
        capsule.radius = 0.3f;
        capsule.height = 2;
        if (withMovement)
        {
            movement = &p.AddComponent<Movement>();
        }
        p.SetActive(true);
        player = &p;
        return p;
    }

    void MovePlayer(Platform::Vector3 position) { player->transform().SetPosition(position); }

    /// An enemy at `position` facing +z, built inactive; `Wake` activates it. It has a cone light of intensity 3.
    Enemies::Enemy& AddEnemy(const std::string& name, Platform::Vector3 position)
    {
        Platform::GameObject& g = w.Create(name);
        g.SetActive(false);
        g.tag = "Enemy";
        g.layer = Platform::Layers::NameToLayer("Enemies");
        g.transform().SetPosition(position);
        auto& body = g.AddComponent<Platform::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        auto& capsule = g.AddComponent<Platform::CapsuleCollider>();
        capsule.center = {0, 0.9f, 0};
        capsule.radius = 0.35f;
        capsule.height = 1.8f;
        g.AddComponent<Platform::SphereCollider>();
        auto& agent = g.AddComponent<Platform::NavMeshAgent>();
        agent.updateRotation = false;
        agent.acceleration = 50;
        Platform::GameObject& cone = w.Create(name + "Cone", &g.transform());
        cone.transform().SetLocalPosition({0, 1.6f, 0});
        auto& light = cone.AddComponent<Platform::Light>();
        light.type = Platform::LightType::Spot;
        light.intensity = 3;
        auto& enemy = g.AddComponent<Enemies::Enemy>();
        enemy.thisEnemy = &kind;
        enemy.playerMoveState = &moveState;
        enemy.playerDiedEvent = &died;
        enemy.viewConeLight = &light;
        return enemy;
    }

    /// A way point at `position`, optionally with its own wait and look direction.
    Platform::GameObject& AddWayPoint(Enemies::Enemy& enemy, Platform::Vector3 position, float wait = -1,
                                      float look = 0)
    {
        Platform::GameObject& g = w.Create("WayPoint" + std::to_string(enemy.wayPoints.size()));
        g.transform().SetPosition(position);
        if (wait >= 0 || look != 0)
        {
            auto& wp = g.AddComponent<Enemies::WayPoint>();
            wp.specificWaitTime = wait;
            wp.enemyLookDirection = look;
        }
        enemy.wayPoints.emplace_back(&g);
        return g;
    }

    /// Builds the navigation mesh, activates the enemies (Awake) and runs the first frame (Start).
    void Begin(std::vector<Enemies::Enemy*> enemies)
    {
        EXPECT_TRUE(Platform::NavMesh::Rebuild());
        for (Enemies::Enemy* e : enemies)
        {
            e->gameObject().SetActive(true);
        }
        w.StepFrames(1);
    }

    /// Runs frames until game time has advanced by `seconds` since the last call's end.
    void Run(float seconds) { w.StepSeconds(seconds); }

    /// The "state" members of one enemy's trace events, in order.
    std::vector<std::string> States(const std::string& name) const
    {
        std::vector<std::string> states;
        for (const auto& e : w.TraceOf("enemy"))
        {
            if (e.members["name"].get<std::string>() == name)
            {
                states.push_back(e.members["state"].get<std::string>());
            }
        }
        return states;
    }

    /// Game time of one enemy's first trace event with that state, or -1.
    float TimeOf(const std::string& name, const std::string& state) const
    {
        for (const auto& e : w.TraceOf("enemy"))
        {
            if (e.members["name"].get<std::string>() == name && e.members["state"].get<std::string>() == state)
            {
                return e.t;
            }
        }
        return -1;
    }
};

} // namespace Wistmoor::Testing
