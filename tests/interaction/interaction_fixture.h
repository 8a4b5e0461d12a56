#pragma once

#include "core/shared_variables.h"
#include "enemies/base_enemy.h"
#include "enemies/enemy.h"
#include "interaction/interactable.h"
#include "interaction/object_push.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/scene/layers.h"
#include "support/test_world.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace Wistmoor::Testing
{

/// A 40 × 40 walkable floor with its top at y = 0, a player that is placed by setting its position (a kinematic body
/// without gravity), and interactables and enemies built in code.
struct InteractionFixture
{
    TestWorld w;
    Enemies::BaseEnemy& kind = w.Asset<Enemies::BaseEnemy>("InteractionKind");
    IntVariable& moveState = w.Asset<IntVariable>("InteractionMoveState");
    Platform::GameObject* player = nullptr;

    InteractionFixture()
    {
        kind.walkSpeed = 2;
        kind.runSpeed = 3;
        kind.viewDistance = 8;
        kind.pushedDownDuration = 3;
        Platform::GameObject& floor = w.Create("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        auto& box = floor.AddComponent<Platform::BoxCollider>();
        box.size = {40, 1, 40};
        box.walkable = true;

        Platform::GameObject& p = w.Create("Player");
        p.tag = "Player";
        p.layer = Platform::Layers::NameToLayer("Player");
        p.transform().SetPosition({0, 0.5f, -10});
        auto& body = p.AddComponent<Platform::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        p.AddComponent<Platform::CapsuleCollider>().radius = 0.3f;
        player = &p;
    }

    void PlacePlayer(Platform::Vector3 position) { player->transform().SetPosition(position); }

    Platform::GameObject& Point(const std::string& name, Platform::Vector3 position)
    {
        Platform::GameObject& g = w.Create(name);
        g.transform().SetPosition(position);
        return g;
    }

    /// A 1-unit crate resting on the floor at the origin, pushable along a track from z = -5 (way point 0) to
    /// z = +5 (way point 1). `configure` sets the interactable up before its creation runs; a negative number of
    /// way points leaves the `ObjectPush` out.
    Interaction::Interactable& Crate(const std::function<void(Interaction::Interactable&)>& configure = {},
                                     int wayPoints = 2)
    {
        Platform::GameObject& g = w.Create("Crate");
        g.SetActive(false);
        g.tag = "Interactable";
        g.transform().SetPosition({0, 0.5f, 0});
        g.AddComponent<Platform::Rigidbody>();
        g.AddComponent<Platform::BoxCollider>();
        if (wayPoints >= 0)
        {
            auto& push = g.AddComponent<Interaction::ObjectPush>();
            const Platform::Vector3 ends[] = {{0, 0.5f, -5}, {0, 0.5f, 5}, {3, 0.5f, 5}};
            for (int i = 0; i < wayPoints; ++i)
            {
                push.wayPoints.emplace_back(&Point("CrateEnd" + std::to_string(i), ends[i]));
            }
        }
        auto& interactable = g.AddComponent<Interaction::Interactable>();
        interactable.pushable = true;
        if (configure)
        {
            configure(interactable);
        }
        g.SetActive(true);
        return interactable;
    }

    /// An object with only an interactable, at `position`.
    Interaction::Interactable& Lever(Platform::Vector3 position,
                                     const std::function<void(Interaction::Interactable&)>& configure = {})
    {
        Platform::GameObject& g = w.Create("Lever");
        g.SetActive(false);
        g.transform().SetPosition(position);
        auto& interactable = g.AddComponent<Interaction::Interactable>();
        if (configure)
        {
            configure(interactable);
        }
        g.SetActive(true);
        return interactable;
    }

    /// A dormant enemy standing at `position` with a navigation agent; it does nothing on its own.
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
        g.AddComponent<Platform::CapsuleCollider>().center = {0, 1, 0};
        g.AddComponent<Platform::NavMeshAgent>().updateRotation = false;
        auto& enemy = g.AddComponent<Enemies::Enemy>();
        enemy.thisEnemy = &kind;
        enemy.playerMoveState = &moveState;
        enemy.activateOnDistance = false;
        g.SetActive(true);
        return enemy;
    }

    /// The crate's speed along z after a push, a frame later.
    float CrateVelocityZ(const Interaction::Interactable& crate)
    {
        w.StepFrames(1);
        return crate.GetComponent<Platform::Rigidbody>()->velocity().z;
    }
};

} // namespace Wistmoor::Testing
