#pragma once

// Private to the navigation module: the Detour mesh, query and crowd behind one scene.

#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <vector>

namespace Wistmoor::Platform
{

/// One scene's navigation: the mesh built from its colliders, queries on it, and the crowd of its agents.
class NavWorld
{
public:
    NavWorld(Engine& engine, const Json& settings);
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    const NavMeshBuildSettings& settings() const { return _settings; }

    /// Builds the mesh from the scene's static solid colliders; false when there is no walkable floor.
    bool Build(Scene& scene);

    bool built() const { return _mesh != nullptr; }

    void Register(NavMeshAgent& agent);

    void Unregister(NavMeshAgent& agent);

    /// Moves every agent by `seconds` of game time.
    void Update(float seconds);

    bool FindPath(Vector3 source, Vector3 target, NavMeshPath& path) const;

    /// The nearest mesh point within `horizontal` units sideways and `vertical` units (the agent height when
    /// negative) up or down.
    bool Nearest(Vector3 position, float horizontal, Vector3& onMesh, dtPolyRef& ref, float vertical = -1) const;

    NavMeshTriangulation Triangulate() const;

    //--- For the agents.
    bool RequestMove(NavMeshAgent& agent, Vector3 target);

    void StopMove(NavMeshAgent& agent);

    bool Place(NavMeshAgent& agent, Vector3 position);

    const dtCrowdAgent* CrowdAgent(const NavMeshAgent& agent) const;

    /// The units along the agent's corners when the last one is its path's end; false when the end is farther.
    static bool DistanceToEnd(const dtCrowdAgent& agent, float& distance);

    /// Forgets every agent and the mesh without calls (the scene is ending).
    void Clear();

private:
    /// Takes `data` (Detour tile data) for the mesh and makes its query and crowd; null when it succeeds, else the
    /// name of the stage that failed, with nothing kept.
    const char* CreateMeshAndCrowd(unsigned char* data, int size);
    void AddToCrowd(NavMeshAgent& agent, Vector3 position);
    void RemoveFromCrowd(NavMeshAgent& agent);
    void ApplyParameters(NavMeshAgent& agent);
    void Release();

    [[maybe_unused]] Engine& _engine;
    NavMeshBuildSettings _settings;
    dtNavMesh* _mesh = nullptr;
    dtNavMeshQuery* _query = nullptr;
    dtCrowd* _crowd = nullptr;
    dtQueryFilter _filter;
    std::vector<NavMeshAgent*> _agents;
};

} // namespace Wistmoor::Platform
