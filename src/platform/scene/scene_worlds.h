#pragma once

#include "platform/scene/scene.h"

#include <map>
#include <memory>

namespace Wistmoor::Platform
{

class Engine;

/// The worlds an engine system keeps, one per loaded scene (the physics world, the navigation of a scene).
///
/// A `World` is made as `World(Engine&, const Json& sceneSettings)`; its `Clear()` forgets its contents without
/// calls to game code, and it is cleared before it is destroyed.
template <class World>
class SceneWorlds
{
public:
    explicit SceneWorlds(Engine& engine)
        : _engine(engine)
    {
    }

    /// The world of `scene`, made from the scene's settings on demand.
    World& Of(Scene& scene)
    {
        auto& world = _worlds[&scene];
        if (!world)
        {
            world = std::make_unique<World>(_engine, scene.settings());
        }
        return *world;
    }

    /// The world of `scene`, or null when it has none.
    World* Find(const Scene& scene) const
    {
        auto it = _worlds.find(&scene);
        return it != _worlds.end() ? it->second.get() : nullptr;
    }

    /// Clears and drops the world of `scene`, when it has one (the scene is unloading).
    void Remove(const Scene& scene)
    {
        auto it = _worlds.find(&scene);
        if (it != _worlds.end())
        {
            it->second->Clear();
            _worlds.erase(it);
        }
    }

    /// Clears and drops every world (the engine is shutting down).
    void RemoveAll()
    {
        for (auto& [scene, world] : _worlds)
        {
            world->Clear();
        }
        _worlds.clear();
    }

private:
    Engine& _engine;
    std::map<const Scene*, std::unique_ptr<World>> _worlds;
};

} // namespace Wistmoor::Platform
