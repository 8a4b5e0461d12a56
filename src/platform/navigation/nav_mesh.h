#pragma once

#include "platform/core/json.h"
#include "platform/math/math.h"
#include "platform/scene/scene_worlds.h"
#include "platform/systems/engine_system.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Engine;
class NavWorld;
class Scene;

/// How complete a path is.
enum class NavMeshPathStatus
{
    /// It reaches the target.
    PathComplete = 0,
    /// It ends at the reachable point nearest to the target.
    PathPartial = 1,
    /// There is no path: no mesh, or the start or the target is not near it.
    PathInvalid = 2,
};

/// A path over the navigation mesh as its corner points, the start and the end included.
class NavMeshPath
{
public:
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    /// Forgets the corners; the status becomes invalid.
    void ClearCorners()
    {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }

    /// The length along the corners, in units.
    float Length() const;
};

/// The point of the mesh nearest to a query.
struct NavMeshHit
{
    Vector3 position;
    /// Units from the query point to `position`.
    float distance = 0;
    bool hit = false;
};

/// The mesh as triangles, for the debug view and for inspection.
struct NavMeshTriangulation
{
    std::vector<Vector3> vertices;
    /// Three vertex indices per triangle.
    std::vector<int> indices;
};

/// The agent and voxel settings a scene's mesh is built with, read from "settings"."navigation".
struct NavMeshBuildSettings
{
    /// Units; the mesh keeps this far from walls. [Limit: > 0]
    float agentRadius = 0.5f;
    /// Units of head room an agent needs. [Limit: > 0]
    float agentHeight = 2.0f;
    /// Units of step an agent walks up.
    float agentClimb = 0.4f;
    /// Degrees of the steepest walkable slope. [Limit: 0..90]
    float agentSlope = 45;
    /// Horizontal voxel size in units; smaller is finer and slower. [Limit: > 0]
    float cellSize = 0.2f;
    /// Vertical voxel size in units. [Limit: > 0]
    float cellHeight = 0.1f;
    /// Horizontal units a target off the mesh may be from it and still be found.
    float snapDistance = 1.0f;
    /// [Limit: >= 1] Agents the scene may hold at once.
    int maxAgents = 128;

    /// Reads the members given in `navigation`; errors are logged, naming the member, and the default kept.
    static NavMeshBuildSettings FromSceneSettings(const Json& settings);
};

/// Queries on the active scene's navigation mesh.
///
/// A scene's mesh is built when it loads, from its static solid colliders: those with "walkable": true give the
/// floor, the others only block it. The agent and voxel sizes come from the scene's "settings"."navigation"
/// (see `NavMeshBuildSettings`).
class NavMesh
{
public:
    /// True when the active scene has a mesh.
    static bool IsBuilt();

    /// Builds the active scene's mesh again from its colliders now (after building a level in code).
    static bool Rebuild();

    /// Fills `path` from `source` to `target` and returns true when the path reaches the target; a target off the
    /// mesh is moved to the mesh when it lies within the snap distance.
    static bool CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path);

    /// The mesh point nearest to `position`, within `maxDistance` units.
    static bool SamplePosition(Vector3 position, NavMeshHit& hit, float maxDistance);

    static NavMeshTriangulation CalculateTriangulation();

    /// Writes the mesh as an OBJ text file; false (and an error logged) when it cannot.
    static bool WriteObj(const std::string& path);
};

/// The engine system that builds each scene's mesh on load and moves its agents every frame.
class NavigationSystem : public EngineSystem
{
public:
    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem() override;

    /// The navigation of `scene`, made on demand (without a mesh until built).
    NavWorld& WorldOf(Scene& scene);

    NavWorld* FindWorld(const Scene& scene) const;

    void OnSceneLoaded(Scene& scene) override;

    void OnSceneUnloading(Scene& scene) override;

    void Animate(float deltaSeconds) override;

    void Shutdown() override;

private:
    Engine& _engine;
    SceneWorlds<NavWorld> _worlds;
};

} // namespace Wistmoor::Platform
