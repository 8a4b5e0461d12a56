/*
 * Builds a small world for tests that save and load a scene: a floor and a tagged player from the
 * start, enemies and interactables on request. Everything lives in one TestWorld, and the manager
 * works on that world's engine. A test adds its objects first, then calls Begin if it needs the
 * navigation mesh and a first frame, saves or loads through the manager, and reads the stored
 * records with Text and Pieces.
 */
#pragma once

#include "core/shared_variables.h"
#include "enemies/base_enemy.h"
#include "enemies/enemy.h"
#include "interaction/interactable.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/layers.h"
#include "platform/services/preferences.h"
#include "save/save_load_manager.h"
#include "save/save_point.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// A walkable floor, a player at (1, 0, 2), and enemies and interactables built in code; `manager` saves and loads
/// the active scene.
struct SaveFixture
{
    // Has to stay the first member: the assets and the manager below are initialised from it, and
    // members are constructed in order of declaration.
    TestWorld w;
    Enemies::BaseEnemy& kind = w.Asset<Enemies::BaseEnemy>("SaveKind");
    IntVariable& moveState = w.Asset<IntVariable>("SaveMoveState");
    Platform::GameObject* player = nullptr;
    SaveLoadSystem::SaveLoadManager manager{w.engine()};

    explicit SaveFixture(TestWorld::Options options = {})
        : w(options)
    {
        kind.walkSpeed = 2;
        kind.runSpeed = 3;
        Platform::GameObject& floor = w.Create("Floor");
        // Half the box's height of 1 below zero, which puts the walkable surface at y = 0, where
        // the player stands.
        floor.transform().SetPosition({0, -0.5f, 0});
        auto& box = floor.AddComponent<Platform::BoxCollider>();
        box.size = {40, 1, 40};
        box.walkable = true;
        Platform::GameObject& p = w.Create("Player");
        p.tag = "Player";
        p.transform().SetPosition({1, 0, 2});
        player = &p;
    }

    /// A dormant enemy with three way points; with `agent` it stands on the navigation mesh.
    Enemies::Enemy& AddEnemy(const std::string& name, Platform::Vector3 position, bool agent = true)
    {
        Platform::GameObject& g = w.Create(name);
        // Kept inactive until the tag, layer, agent, shared assets and way points are all set, so
        // that the enemy is never active half built.
        g.SetActive(false);
        g.tag = "Enemy";
        g.layer = Platform::Layers::NameToLayer("Enemies");
        g.transform().SetPosition(position);
        if (agent)
        {
            g.AddComponent<Platform::NavMeshAgent>().updateRotation = false;
        }
        auto& enemy = g.AddComponent<Enemies::Enemy>();
        enemy.thisEnemy = &kind;
        enemy.playerMoveState = &moveState;
        enemy.activateOnDistance = false;
        for (int i = 0; i < 3; ++i)
        {
            enemy.wayPoints.emplace_back(&w.Create(name + "Point" + std::to_string(i)));
        }
        g.SetActive(true);
        return enemy;
    }

    Interaction::Interactable& AddInteractable(const std::string& name, Platform::Vector3 position)
    {
        Platform::GameObject& g = w.Create(name);
        g.tag = "Interactable";
        g.transform().SetPosition(position);
        return g.AddComponent<Interaction::Interactable>();
    }

    /// Builds the navigation mesh and runs the first frame.
    void Begin()
    {
        // Call this after adding the objects, so that the mesh is there before their first frame
        // runs.
        EXPECT_TRUE(Platform::NavMesh::Rebuild());
        w.StepFrames(1);
    }

    std::string Text(const std::string& key) { return w.preferences().GetString(key); }

    std::vector<std::string> Pieces(const std::string& key)
    {
        return SaveLoadSystem::SaveLoadManager::Split(Text(key));
    }
};

} // namespace Wistmoor::Testing
