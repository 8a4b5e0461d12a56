/*
 * Turns a scene's colliders into a navigation mesh with Recast, and runs path queries and agent
 * movement on it with Detour. Build gathers triangles, makes polygons from them, packs these into
 * one tile and creates the mesh, the query and the crowd, which live and die together. Registered
 * agents join the crowd through AddToCrowd, and `_crowdIndex` is 0 or more only while the agent
 * has a slot in the current crowd. Update feeds changes from the agents into the crowd, steps it,
 * and writes the new positions back to the transforms.
 */
#include "platform/navigation/nav_world.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <algorithm>
#include <cmath>
#include <memory>

namespace Wistmoor::Platform
{

namespace
{

constexpr unsigned short WalkFlag = 1;
// Caps both the polygons of a path and its corners; FindPath puts arrays of this size on the
// stack. A route through more polygons is cut off and reported as partial.
constexpr int MaxPathPolys = 1024;

// Crowd update flags every agent uses: turn early at corners, shorten the path when it sees farther, keep apart.
constexpr unsigned char AgentUpdateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                           DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;

Vector3 FromArray(const float* v)
{
    return {v[0], v[1], v[2]};
}

void ToArray(Vector3 p, float* out)
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

} // namespace

// The distance along the agent's corners when the last of them is the end of its path.
bool NavWorld::DistanceToEnd(const dtCrowdAgent& a, float& distance)
{
    // The crowd looks only a few corners ahead, so without the end flag the sum would fall short
    // of the real distance. From (0,0,0) over the corners (3,0,0) and (3,0,4), the last one
    // flagged, the result is 3 + 4 = 7.
    if (a.ncorners == 0 || (a.cornerFlags[a.ncorners - 1] & DT_STRAIGHTPATH_END) == 0)
    {
        return false;
    }
    distance = 0;
    Vector3 from = FromArray(a.npos);
    for (int i = 0; i < a.ncorners; ++i)
    {
        Vector3 c = FromArray(&a.cornerVerts[i * 3]);
        distance += Vector3::Distance(from, c);
        from = c;
    }
    return true;
}

namespace
{

float Horizontal(Vector3 a, Vector3 b)
{
    float dx = a.x - b.x;
    float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

template <class T, void (*Free)(T*)>
struct Freer
{
    void operator()(T* p) const { Free(p); }
};

using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using Compact = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using Contours = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// A missing member counts as success and leaves `out` alone; false means that a value was given
// and refused. `out` must hold the default on entry, as the error message quotes it as the value
// kept.
bool ReadFloat(const Json& nav, const char* name, float& out, float min, float max)
{
    if (!nav.contains(name))
    {
        return true;
    }
    const Json& v = nav[name];
    if (!v.is_number() || !(v.get<float>() >= min && v.get<float>() <= max))
    {
        Log::Error(std::string("Scene settings navigation.") + name + ": expected a number from " +
                   std::to_string(min) + " to " + std::to_string(max) + "; keeping " + std::to_string(out) + ".");
        return false;
    }
    out = v.get<float>();
    return true;
}

} // namespace

//--- Settings

NavMeshBuildSettings NavMeshBuildSettings::FromSceneSettings(const Json& settings)
{
    NavMeshBuildSettings s;
    if (!settings.is_object() || !settings.contains("navigation"))
    {
        return s;
    }
    const Json& nav = settings["navigation"];
    if (!nav.is_object())
    {
        Log::Error("Scene settings navigation: expected an object such as {\"agentRadius\": 0.4}.");
        return s;
    }
    ReadFloat(nav, "agentRadius", s.agentRadius, 0.01f, 50);
    ReadFloat(nav, "agentHeight", s.agentHeight, 0.01f, 100);
    ReadFloat(nav, "agentClimb", s.agentClimb, 0, 100);
    ReadFloat(nav, "agentSlope", s.agentSlope, 0, 89.9f);
    ReadFloat(nav, "cellSize", s.cellSize, 0.01f, 10);
    ReadFloat(nav, "cellHeight", s.cellHeight, 0.01f, 10);
    ReadFloat(nav, "snapDistance", s.snapDistance, 0, 100);
    float agents = static_cast<float>(s.maxAgents);
    if (ReadFloat(nav, "maxAgents", agents, 1, 4096))
    {
        s.maxAgents = static_cast<int>(agents);
    }
    return s;
}

float NavMeshPath::Length() const
{
    float total = 0;
    for (std::size_t i = 1; i < corners.size(); ++i)
    {
        total += Vector3::Distance(corners[i - 1], corners[i]);
    }
    return total;
}

//--- NavWorld

NavWorld::NavWorld(Engine& engine, const Json& settings)
    : _engine(engine)
    , _settings(NavMeshBuildSettings::FromSceneSettings(settings))
{
    // Queries accept just the polygons carrying the walk flag; BuildPolygons gives the others 0,
    // which matches no include flag.
    _filter.setIncludeFlags(WalkFlag);
    _filter.setExcludeFlags(0);
}

NavWorld::~NavWorld()
{
    Clear();
}

// The crowd and the query point into the mesh, so the mesh goes last. Agents are not touched here:
// a caller with agents in the crowd must reset their `_crowdIndex` first, as Clear and Build do.
void NavWorld::Release()
{
    if (_crowd != nullptr)
    {
        dtFreeCrowd(_crowd);
        _crowd = nullptr;
    }
    if (_query != nullptr)
    {
        dtFreeNavMeshQuery(_query);
        _query = nullptr;
    }
    if (_mesh != nullptr)
    {
        dtFreeNavMesh(_mesh);
        _mesh = nullptr;
    }
}

void NavWorld::Clear()
{
    // Agents can outlive this world, so their pointers to it are cleared to keep them from calling
    // into freed memory.
    for (NavMeshAgent* a : _agents)
    {
        a->_world = nullptr;
        a->_crowdIndex = -1;
    }
    _agents.clear();
    Release();
}

namespace
{

// The static solid colliders of a scene as one triangle list, with the area of each triangle.
struct BuildInput
{
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    bool anyWalkable = false;
};

// Walkable colliders give the floor, up to `agentSlope` degrees; the rest are marked unwalkable but still fill their
// voxels, so that they cut holes into the floor beneath them.
BuildInput GatherColliders(Scene& scene, float agentSlope)
{
    BuildInput in;
    for (Collider* c : scene.FindObjectsOfType<Collider>())
    {
        // Triggers are not solid, and a collider on a rigidbody can move away from where the mesh
        // was built.
        if (c->isTrigger || c->attachedRigidbody() != nullptr)
        {
            continue;
        }
        std::vector<Vector3> v;
        std::vector<int> idx;
        c->AppendTriangles(v, idx);
        if (idx.empty())
        {
            continue;
        }
        // Each collider numbers its vertices from 0, so its indices are shifted by the vertices
        // already gathered: after a collider with 8, index 2 becomes 10.
        int base = static_cast<int>(in.verts.size() / 3);
        for (const Vector3& p : v)
        {
            in.verts.insert(in.verts.end(), {p.x, p.y, p.z});
        }
        std::size_t firstTri = in.areas.size();
        for (int i : idx)
        {
            in.tris.push_back(base + i);
        }
        // Triangles start out unwalkable; the marking below raises just those flat enough, so the
        // steep sides of a walkable collider stay blocked.
        in.areas.resize(in.areas.size() + idx.size() / 3, RC_NULL_AREA);
        if (c->walkable)
        {
            in.anyWalkable = true;
            rcMarkWalkableTriangles(nullptr, agentSlope, in.verts.data(), static_cast<int>(in.verts.size() / 3),
                                    in.tris.data() + firstTri * 3, static_cast<int>(idx.size() / 3),
                                    in.areas.data() + firstTri);
        }
    }
    return in;
}

// The voxel sizes in cells of the agent's sizes, over the bounds of the gathered triangles.
rcConfig VoxelConfig(const NavMeshBuildSettings& s, const BuildInput& in)
{
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Rounding goes against the agent, so that the mesh does not promise room it lacks: height and
    // radius round up, climb rounds down. With the defaults, 2.0 / 0.1 gives 20 cells of height,
    // 0.4 / 0.1 gives 4 of climb, and 0.5 / 0.2 = 2.5 gives 3 cells of radius, or 0.6 units.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas count cells: with cells of 0.2 units, 64 cells are 2.56 square units and 400 are 16.
    // Isolated regions below the first are dropped, and regions below the second are merged into
    // neighbours where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    // The bounds take in the blocking colliders too. rcCalcBounds reads the first vertex without a
    // check, so `in` must not be empty; Build sees to that by returning early when nothing is
    // walkable.
    rcCalcBounds(in.verts.data(), static_cast<int>(in.verts.size() / 3), cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    return cfg;
}

// Voxelises the triangles and traces the walkable voxels into polygons with their detail meshes; walkable polygons
// get the walk flag. Null when every stage succeeds, else the name of the stage that failed.
const char* BuildPolygons(const rcConfig& cfg, const BuildInput& in, rcPolyMesh& pmesh, rcPolyMeshDetail& dmesh)
{
    int nverts = static_cast<int>(in.verts.size() / 3);
    int ntris = static_cast<int>(in.tris.size() / 3);
    rcContext ctx(false);
    Heightfield solid(rcAllocHeightfield());
    Compact chf(rcAllocCompactHeightfield());
    Contours cset(rcAllocContourSet());
    if (!solid || !chf || !cset)
    {
        return "out of memory";
    }
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    {
        return "heightfield";
    }
    if (!rcRasterizeTriangles(&ctx, in.verts.data(), nverts, in.tris.data(), in.areas.data(), ntris, *solid,
                              cfg.walkableClimb))
    {
        return "rasterising";
    }
    // This filter must run first: it makes obstacles within the climb height walkable again, which
    // would undo marks set by the ledge filter. The next two then take away spans beside a drop
    // higher than the climb and spans without enough head room.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    // Erosion comes before the regions, so that these are formed only from floor that the agent's
    // centre can reach. The distance field must exist before rcBuildRegions, which grows the
    // regions from it.
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    {
        return "regions";
    }
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) ||
        !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, pmesh) ||
        !rcBuildPolyMeshDetail(&ctx, pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, dmesh))
    {
        return "polygons";
    }
    // Happens when the floor is too narrow: at the defaults, a strip 1 unit wide loses 3 cells of
    // 0.2 units on each side, more than it has.
    if (pmesh.npolys == 0)
    {
        return "no walkable area left after keeping the agent radius from the edges";
    }
    for (int i = 0; i < pmesh.npolys; ++i)
    {
        // The default query filter rejects polygons without flags.
        pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? WalkFlag : 0;
    }
    return nullptr;
}

// Detour's tile data from the polygons; false when the mesh has more vertices than one tile holds.
bool CreateTileData(const rcConfig& cfg, const NavMeshBuildSettings& s, const rcPolyMesh& pmesh,
                    const rcPolyMeshDetail& dmesh, unsigned char*& data, int& size)
{
    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // On success `data` is a buffer from Detour's allocator, which the caller must hand to a mesh
    // or free with dtFree.
    return dtCreateNavMeshData(&params, &data, &size);
}

} // namespace

bool NavWorld::Build(Scene& scene)
{
    _settings = NavMeshBuildSettings::FromSceneSettings(scene.settings());
    BuildInput in = GatherColliders(scene, _settings.agentSlope);
    // Agents keep their crowd slots only while the crowd lives; they join the new one below.
    for (NavMeshAgent* a : _agents)
    {
        a->_crowdIndex = -1;
    }
    // The old mesh goes before the new one is known to work, so a failed build leaves the scene
    // without a mesh; agents stay registered and wait for the next build.
    Release();
    // A scene without a walkable collider simply has no mesh; this is no error and nothing is
    // logged.
    if (!in.anyWalkable)
    {
        return false;
    }

    auto fail = [&](const char* stage)
    {
        Log::Error(std::string("Navigation mesh of scene '") + scene.name() + "' could not be built (" + stage +
                   "); check the walkable colliders and the cell sizes in settings.navigation.");
        return false;
    };
    rcConfig cfg = VoxelConfig(_settings, in);
    PolyMesh pmesh(rcAllocPolyMesh());
    PolyDetail dmesh(rcAllocPolyMeshDetail());
    if (!pmesh || !dmesh)
    {
        return fail("out of memory");
    }
    if (const char* stage = BuildPolygons(cfg, in, *pmesh, *dmesh))
    {
        return fail(stage);
    }
    unsigned char* data = nullptr;
    int size = 0;
    if (!CreateTileData(cfg, _settings, *pmesh, *dmesh, data, size))
    {
        return fail("more than 65535 vertices in one mesh; raise cellSize");
    }
    if (const char* stage = CreateMeshAndCrowd(data, size))
    {
        return fail(stage);
    }
    for (NavMeshAgent* a : _agents)
    {
        AddToCrowd(*a, a->transform().position() - Vector3(0, a->baseOffset, 0));
    }
    return true;
}

const char* NavWorld::CreateMeshAndCrowd(unsigned char* data, int size)
{
    _mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA gives `data` to the mesh once init succeeds. Until then it is freed here;
    // in the later failure branch Release frees it along with the mesh.
    if (_mesh == nullptr || dtStatusFailed(_mesh->init(data, size, DT_TILE_FREE_DATA)))
    {
        dtFree(data);
        Release();
        return "mesh";
    }
    _query = dtAllocNavMeshQuery();
    _crowd = dtAllocCrowd();
    if (_query == nullptr || dtStatusFailed(_query->init(_mesh, 4096)) || _crowd == nullptr ||
        !_crowd->init(_settings.maxAgents, _settings.agentRadius, _mesh))
    {
        Release();
        return "crowd";
    }
    dtObstacleAvoidanceParams avoid = *_crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    _crowd->setObstacleAvoidanceParams(0, &avoid);
    return nullptr;
}

// Looks for the nearest polygon in a box reaching `horizontal` and `vertical` units each way from
// `position`; a negative `vertical` stands for the agent height. The outputs count only when it
// returns true.
bool NavWorld::Nearest(Vector3 position, float horizontal, Vector3& onMesh, dtPolyRef& ref, float vertical) const
{
    if (_query == nullptr)
    {
        return false;
    }
    float center[3];
    ToArray(position, center);
    const float extents[3] = {horizontal, vertical < 0 ? _settings.agentHeight : vertical, horizontal};
    float nearest[3];
    ref = 0;
    if (dtStatusFailed(_query->findNearestPoly(center, extents, &_filter, &ref, nearest)) || ref == 0)
    {
        return false;
    }
    onMesh = FromArray(nearest);
    // Detour picks polygons by their bounds, so the nearest point can lie outside the box; the
    // small tolerance absorbs rounding.
    return Horizontal(onMesh, position) <= horizontal + 1e-4f;
}

// Fills in a partial path too but returns false for it, so a caller that accepts one must look at
// `status`. Both ends are moved onto the mesh first, so a target slightly off it can still give a
// complete path.
bool NavWorld::FindPath(Vector3 source, Vector3 target, NavMeshPath& path) const
{
    path.ClearCorners();
    Vector3 start;
    Vector3 end;
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    if (!Nearest(source, _settings.snapDistance, start, startRef) ||
        !Nearest(target, _settings.snapDistance, end, endRef))
    {
        return false;
    }
    dtPolyRef polys[MaxPathPolys];
    int count = 0;
    float a[3];
    float b[3];
    ToArray(start, a);
    ToArray(end, b);
    dtStatus status = _query->findPath(startRef, endRef, a, b, &_filter, polys, &count, MaxPathPolys);
    if (dtStatusFailed(status) || count == 0)
    {
        return false;
    }
    // A partial corridor ends in the polygon nearest to the target: the path ends at its nearest point.
    bool partial = polys[count - 1] != endRef;
    if (partial)
    {
        _query->closestPointOnPoly(polys[count - 1], b, b, nullptr);
    }
    float straight[MaxPathPolys * 3];
    int corners = 0;
    _query->findStraightPath(a, b, polys, count, straight, nullptr, nullptr, &corners, MaxPathPolys);
    for (int i = 0; i < corners; ++i)
    {
        path.corners.push_back(FromArray(straight + i * 3));
    }
    path.status = partial || dtStatusDetail(status, DT_PARTIAL_RESULT) ? NavMeshPathStatus::PathPartial
                                                                       : NavMeshPathStatus::PathComplete;
    return path.status == NavMeshPathStatus::PathComplete;
}

NavMeshTriangulation NavWorld::Triangulate() const
{
    NavMeshTriangulation out;
    if (_mesh == nullptr)
    {
        return out;
    }
    const dtNavMesh& mesh = *_mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t)
    {
        const dtMeshTile* tile = mesh.getTile(t);
        if (tile == nullptr || tile->header == nullptr)
        {
            continue;
        }
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
            {
                continue;
            }
            const dtPolyDetail& detail = tile->detailMeshes[i];
            for (int j = 0; j < detail.triCount; ++j)
            {
                const unsigned char* tri = &tile->detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
                for (int k = 0; k < 3; ++k)
                {
                    // Indices below vertCount name the polygon's own corners, the rest its extra
                    // height vertices. In a polygon with 5 corners, 2 is corner 2 and 6 is the
                    // detail vertex at vertBase + 1.
                    const float* v = tri[k] < poly.vertCount
                                         ? &tile->verts[poly.verts[tri[k]] * 3]
                                         : &tile->detailVerts[(detail.vertBase + tri[k] - poly.vertCount) * 3];
                    // Vertices are not shared: each triangle adds three of its own, so `indices`
                    // simply counts up.
                    out.indices.push_back(static_cast<int>(out.vertices.size()));
                    out.vertices.push_back(FromArray(v));
                }
            }
        }
    }
    return out;
}

//--- Agents

void NavWorld::Register(NavMeshAgent& agent)
{
    // OnEnable and OnSceneLoaded can both register the same agent; the second call must not list
    // it twice.
    if (agent._world == this)
    {
        return;
    }
    agent._world = this;
    _agents.push_back(&agent);
    if (_crowd != nullptr)
    {
        AddToCrowd(agent, agent.transform().position() - Vector3(0, agent.baseOffset, 0));
    }
}

void NavWorld::Unregister(NavMeshAgent& agent)
{
    if (agent._world != this)
    {
        return;
    }
    RemoveFromCrowd(agent);
    std::erase(_agents, &agent);
    agent._world = nullptr;
}

// Gives the agent a fresh slot at the mesh point nearest to `position`, which is its foot point
// without `baseOffset`. On failure it stays registered with `_crowdIndex` -1, and Update passes it
// over until a warp, a new build or registering again places it.
void NavWorld::AddToCrowd(NavMeshAgent& agent, Vector3 position)
{
    RemoveFromCrowd(agent);
    Vector3 onMesh;
    dtPolyRef ref = 0;
    if (!Nearest(position, _settings.snapDistance, onMesh, ref))
    {
        Log::Warning("NavMeshAgent on '" + agent.name() +
                     "' is not on the navigation mesh; place it on a walkable surface or Warp it there.");
        return;
    }
    dtCrowdAgentParams params{};
    params.radius = _settings.agentRadius;
    params.height = _settings.agentHeight;
    params.maxAcceleration = std::max(agent.acceleration, 0.0f);
    params.maxSpeed = std::max(agent.speed, 0.0f);
    params.collisionQueryRange = _settings.agentRadius * 12;
    params.pathOptimizationRange = _settings.agentRadius * 30;
    params.separationWeight = 2;
    params.updateFlags = AgentUpdateFlags;
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = 0;
    float p[3];
    ToArray(onMesh, p);
    agent._crowdIndex = _crowd->addAgent(p, &params);
    if (agent._crowdIndex < 0)
    {
        Log::Warning("NavMeshAgent on '" + agent.name() + "': the scene already holds " +
                     std::to_string(_settings.maxAgents) + " agents; raise settings.navigation.maxAgents.");
        return;
    }
    agent._appliedSpeed = agent.speed;
    agent._appliedAcceleration = agent.acceleration;
    agent._written = onMesh + Vector3(0, agent.baseOffset, 0);
    agent.transform().SetPosition(agent._written);
    // Read back, as the transform may round the position; Update takes a difference from
    // `_written` beyond a tiny limit as a move made by code.
    agent._written = agent.transform().position();
    // After a rebuild or a move by code the new slot has no target, so an unfinished walk is
    // requested again.
    if (agent._hasDestination && !agent._stopped)
    {
        RequestMove(agent, agent._destination);
    }
}

void NavWorld::RemoveFromCrowd(NavMeshAgent& agent)
{
    if (agent._crowdIndex >= 0 && _crowd != nullptr)
    {
        _crowd->removeAgent(agent._crowdIndex);
    }
    agent._crowdIndex = -1;
    agent._velocity = Vector3::zero();
}

const dtCrowdAgent* NavWorld::CrowdAgent(const NavMeshAgent& agent) const
{
    if (_crowd == nullptr || agent._crowdIndex < 0)
    {
        return nullptr;
    }
    const dtCrowdAgent* a = _crowd->getAgent(agent._crowdIndex);
    return a != nullptr && a->active ? a : nullptr;
}

// Stores the target even for an agent without a slot, so that AddToCrowd can request it later. It
// leaves `_hasDestination` to the caller, and on false the old destination stays.
bool NavWorld::RequestMove(NavMeshAgent& agent, Vector3 target)
{
    Vector3 onMesh;
    dtPolyRef ref = 0;
    if (!Nearest(target, _settings.snapDistance, onMesh, ref))
    {
        return false;
    }
    agent._destination = onMesh;
    if (agent._crowdIndex >= 0)
    {
        float p[3];
        ToArray(onMesh, p);
        _crowd->requestMoveTarget(agent._crowdIndex, ref, p);
    }
    return true;
}

void NavWorld::StopMove(NavMeshAgent& agent)
{
    if (agent._crowdIndex < 0)
    {
        return;
    }
    _crowd->resetMoveTarget(agent._crowdIndex);
    // The crowd would brake over the next frames; a stopped agent stands at once.
    if (dtCrowdAgent* a = _crowd->getEditableAgent(agent._crowdIndex))
    {
        dtVset(a->vel, 0, 0, 0);
        dtVset(a->dvel, 0, 0, 0);
        dtVset(a->nvel, 0, 0, 0);
    }
    agent._velocity = Vector3::zero();
}

bool NavWorld::Place(NavMeshAgent& agent, Vector3 position)
{
    Vector3 onMesh;
    dtPolyRef ref = 0;
    if (!Nearest(position, _settings.snapDistance, onMesh, ref))
    {
        return false;
    }
    AddToCrowd(agent, onMesh);
    return agent._crowdIndex >= 0;
}

void NavWorld::ApplyParameters(NavMeshAgent& agent)
{
    // Compares the values as set, not as clamped, so a negative speed is sent once as 0 and not
    // again every frame.
    if (agent.speed == agent._appliedSpeed && agent.acceleration == agent._appliedAcceleration)
    {
        return;
    }
    dtCrowdAgentParams params = _crowd->getAgent(agent._crowdIndex)->params;
    params.maxSpeed = std::max(agent.speed, 0.0f);
    params.maxAcceleration = std::max(agent.acceleration, 0.0f);
    _crowd->updateAgentParameters(agent._crowdIndex, &params);
    agent._appliedSpeed = agent.speed;
    agent._appliedAcceleration = agent.acceleration;
}

void NavWorld::Update(float seconds)
{
    // A frame of zero length changes nothing, and the negated test also turns away NaN.
    if (_crowd == nullptr || !(seconds > 0))
    {
        return;
    }
    // Agents moved by code since the last frame start from where they were put.
    for (NavMeshAgent* a : std::vector<NavMeshAgent*>(_agents))
    {
        if (a->_crowdIndex < 0)
        {
            continue;
        }
        // The limit is squared: 1e-8 is a move of 0.0001 units, so rounding does not count as one.
        // An agent put off the mesh loses its slot in AddToCrowd, so the warning comes once rather
        // than every frame.
        if ((a->transform().position() - a->_written).sqrMagnitude() > 1e-8f)
        {
            AddToCrowd(*a, a->transform().position() - Vector3(0, a->baseOffset, 0));
            if (a->_crowdIndex < 0)
            {
                continue;
            }
        }
        ApplyParameters(*a);
    }
    _crowd->update(seconds, nullptr);
    for (NavMeshAgent* a : _agents)
    {
        const dtCrowdAgent* ca = CrowdAgent(*a);
        if (ca == nullptr)
        {
            continue;
        }
        Vector3 p = FromArray(ca->npos);
        a->_velocity = FromArray(ca->vel);
        Transform& t = a->transform();
        t.SetPosition(p + Vector3(0, a->baseOffset, 0));
        a->_written = t.position();
        // Only the heading counts, so slopes do not tilt the body, and at 0.01 units per second or
        // less the agent keeps its rotation. At 120 degrees per second, a frame of 1/60 second
        // turns it by at most 2 degrees.
        Vector3 flat(a->_velocity.x, 0, a->_velocity.z);
        if (a->updateRotation && flat.sqrMagnitude() > 1e-4f)
        {
            t.SetRotation(
                Quaternion::RotateTowards(t.rotation(), Quaternion::LookRotation(flat), a->angularSpeed * seconds));
        }
        // Arrived: the crowd would creep on ever slower; the agent stops at its stopping distance.
        float left = 0;
        // Before the target state is valid, the crowd may follow a provisional path that ends
        // short of the target. The minimum of 0.05 units lets an agent with a stopping distance of
        // 0 arrive at all. When the target cannot be reached, the end of the partial path counts
        // as arrival.
        if (a->_hasDestination && !a->_stopped && ca->targetState == DT_CROWDAGENT_TARGET_VALID &&
            DistanceToEnd(*ca, left) && left <= std::max(a->stoppingDistance, 0.05f))
        {
            a->_hasDestination = false;
            StopMove(*a);
        }
    }
}

} // namespace Wistmoor::Platform
