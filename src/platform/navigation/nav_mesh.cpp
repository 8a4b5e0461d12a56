/*
 * Static queries look up the active scene's NavWorld on each call and pass the work on, so nothing
 * is kept between calls; a missing engine, scene or navigation system shows up as a null world,
 * which the queries handle themselves. NavigationSystem holds one NavWorld per scene: loading a
 * scene registers its agents and then builds the mesh, each frame updates the active scene's
 * world, and unloading or shutdown removes the worlds.
 */
#include "platform/navigation/nav_mesh.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_world.h"
#include "platform/scene/scene.h"

#include <fstream>

namespace Wistmoor::Platform
{

namespace
{

NavWorld* ActiveNavWorld()
{
    Engine* engine = Engine::Current();
    if (engine == nullptr || engine->activeScene() == nullptr)
    {
        return nullptr;
    }
    auto* system = engine->GetSystem<NavigationSystem>();
    // WorldOf makes a world when the scene has none, so a non-null result does not mean that a
    // mesh exists.
    return system != nullptr ? &system->WorldOf(*engine->activeScene()) : nullptr;
}

} // namespace

//--- NavMesh

bool NavMesh::IsBuilt()
{
    NavWorld* world = ActiveNavWorld();
    return world != nullptr && world->built();
}

bool NavMesh::Rebuild()
{
    NavWorld* world = ActiveNavWorld();
    // A non-null world proves that the engine and its active scene exist, so both can be
    // dereferenced here.
    return world != nullptr && world->Build(*Engine::Current()->activeScene());
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path)
{
    NavWorld* world = ActiveNavWorld();
    if (world == nullptr)
    {
        path.ClearCorners();
        return false;
    }
    return world->FindPath(source, target, path);
}

bool NavMesh::SamplePosition(Vector3 position, NavMeshHit& hit, float maxDistance)
{
    hit = NavMeshHit{};
    NavWorld* world = ActiveNavWorld();
    Vector3 onMesh;
    dtPolyRef ref = 0;
    // Nearest searches a box, whose far points lie beyond a sphere of the same size. With
    // maxDistance 1, a point 0.8 away sideways and 0.8 up passes the box but is 1.13 away, so it
    // is refused here.
    if (world == nullptr || !world->Nearest(position, maxDistance, onMesh, ref, maxDistance) ||
        Vector3::Distance(onMesh, position) > maxDistance)
    {
        return false;
    }
    hit.position = onMesh;
    hit.distance = Vector3::Distance(onMesh, position);
    hit.hit = true;
    return true;
}

NavMeshTriangulation NavMesh::CalculateTriangulation()
{
    NavWorld* world = ActiveNavWorld();
    return world != nullptr ? world->Triangulate() : NavMeshTriangulation{};
}

bool NavMesh::WriteObj(const std::string& path)
{
    NavMeshTriangulation mesh = CalculateTriangulation();
    std::ofstream out(path);
    if (!out)
    {
        Log::Error("NavMesh.WriteObj: cannot write \"" + path + "\"; give a path in a folder that exists.");
        return false;
    }
    out << "# navigation mesh: " << mesh.vertices.size() << " vertices, " << mesh.indices.size() / 3 << " triangles\n";
    for (const Vector3& v : mesh.vertices)
    {
        out << "v " << v.x << ' ' << v.y << ' ' << v.z << '\n';
    }
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    {
        // OBJ counts vertices from 1, the triangulation from 0: indices 0, 1, 2 become the face 1
        // 2 3.
        out << "f " << mesh.indices[i] + 1 << ' ' << mesh.indices[i + 1] + 1 << ' ' << mesh.indices[i + 2] + 1 << '\n';
    }
    return static_cast<bool>(out);
}

//--- NavigationSystem

NavigationSystem::NavigationSystem(Engine& engine)
    : _engine(engine)
    , _worlds(engine)
{
}

NavigationSystem::~NavigationSystem() = default;

NavWorld& NavigationSystem::WorldOf(Scene& scene)
{
    return _worlds.Of(scene);
}

NavWorld* NavigationSystem::FindWorld(const Scene& scene) const
{
    return _worlds.Find(scene);
}

void NavigationSystem::OnSceneLoaded(Scene& scene)
{
    NavWorld& world = WorldOf(scene);
    // Agents kept from the previous scene lost their world with it.
    for (NavMeshAgent* agent : scene.FindObjectsOfType<NavMeshAgent>())
    {
        world.Register(*agent);
    }
    // Built after registering, so that Build puts the listed agents into the new crowd in one
    // pass.
    world.Build(scene);
}

void NavigationSystem::OnSceneUnloading(Scene& scene)
{
    _worlds.Remove(scene);
}

void NavigationSystem::Animate(float deltaSeconds)
{
    Scene* scene = _engine.activeScene();
    if (scene == nullptr)
    {
        return;
    }
    if (NavWorld* world = FindWorld(*scene))
    {
        world->Update(deltaSeconds);
    }
}

void NavigationSystem::Shutdown()
{
    _worlds.RemoveAll();
}

[[maybe_unused]] static const bool registered =
    EngineSystemRegistry::Register(30, [](Engine& e) { return std::make_unique<NavigationSystem>(e); });

} // namespace Wistmoor::Platform
