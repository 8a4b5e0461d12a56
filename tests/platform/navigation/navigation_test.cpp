/*
 * Exercises navigation in small worlds: building the mesh from walkable colliders, asking it for
 * paths, and letting agents walk those paths as frames are stepped. Most tests share a fixture
 * that loads a floor with a block in the middle and picks out the single agent in it. The mesh is
 * reached through static calls, so the fixture must have loaded its scene before a query is made.
 * Geometric checks leave slack for voxel rounding, while the last test hashes every position of a
 * crowd run against a pinned value.
 */
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "support/pinned_hash.h"
#include "support/test_world.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// A 20 × 20 walkable floor with its top at y = 0 and a 4 × 4 block (not walkable) in the middle.
std::string LevelJson(float agentRadius)
{
    std::ostringstream s;
    // The floor box is centred at y = -0.5 and is 1 high, which puts its top at 0. The block is
    // centred at y = 1 and is 2 high, so it stands on the floor and reaches y = 2.
    s << R"({ "name": "NavLevel", "settings": { "navigation": { "agentRadius": )" << agentRadius << R"( } },
      "objects": [
        { "id": "floor", "name": "Floor", "position": [0, -0.5, 0],
          "components": [ { "type": "BoxCollider", "size": [20, 1, 20], "walkable": true } ] },
        { "id": "block", "name": "Block", "position": [0, 1, 0],
          "components": [ { "type": "BoxCollider", "size": [4, 2, 4] } ] },
        { "id": "guard", "name": "Guard", "position": [-6, 0, -6],
          "components": [ { "type": "NavMeshAgent", "speed": 2, "acceleration": 50 } ] } ] })";
    return s.str();
}

struct NavFixture
{
    TestWorld w;
    // Belongs to the loaded scene, so it is valid only while the world above lives.
    NavMeshAgent* agent = nullptr;

    explicit NavFixture(float agentRadius = 0.5f)
    {
        auto result = w.LoadScene(LevelJson(agentRadius));
        // A fatal ASSERT cannot be used in a constructor, so a failed load is only recorded here
        // and the test goes on.
        EXPECT_TRUE(result.ok) << result.error;
        agent = w.scene().FindObjectOfType<NavMeshAgent>();
    }

    // Steps until the agent arrives, at most `seconds`; returns the seconds it took.
    float WalkUntilArrived(float seconds)
    {
        float t = 0;
        // Arrival is seen by the agent dropping its path. Without the time limit, an agent that
        // never arrives would loop forever.
        while (agent->hasPath() && t < seconds)
        {
            w.StepFrames(1);
            // Each frame is counted as 0.02 seconds, so a limit of 20 allows about 1000 frames.
            t += 0.02f;
        }
        return t;
    }
};

float HorizontalDistance(Vector3 a, Vector3 b)
{
    // Height is left out, so a point resting slightly above or below the floor still compares as
    // being in place.
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

TEST(NavMeshBuild, SceneLoadBuildsTheMeshFromWalkableColliders)
{
    NavFixture f;
    ASSERT_TRUE(NavMesh::IsBuilt());
    NavMeshTriangulation mesh = NavMesh::CalculateTriangulation();
    ASSERT_FALSE(mesh.indices.empty());
    // The floor is kept a radius from its edges and from the block; the block's top is no floor.
    for (const Vector3& v : mesh.vertices)
    {
        // The floor reaches 10 from the centre; less the radius of 0.5 that is 9.5, and 0.25 is a
        // little more than one voxel cell.
        EXPECT_LE(std::fabs(v.x), 9.5f + 0.25f);
        // The block's top lies at y = 2, so a vertex up there would fail this.
        EXPECT_LT(v.y, 0.5f);
        // The block's half width of 2 plus the radius gives 2.5; the limit of 2.3 leaves one 0.2
        // cell for rounding.
        EXPECT_FALSE(std::fabs(v.x) < 2.3f && std::fabs(v.z) < 2.3f) << v;
    }
    NavMeshHit hit;
    // The query starts 3 above the floor, which a search distance of 4 can bridge.
    EXPECT_TRUE(NavMesh::SamplePosition({5, 3, 5}, hit, 4));
    EXPECT_NEAR(hit.position.y, 0, 0.15f);
    // The nearest floor is about 2.5 away from the block's middle, beyond the search distance of
    // 1.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1)) << "the middle of the block is no floor";

    std::string file = ::testing::TempDir() + "navmesh_test.obj";
    ASSERT_TRUE(NavMesh::WriteObj(file));
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("triangles"), std::string::npos);
}

TEST(NavMeshBuild, ASceneWithoutWalkableCollidersHasNoMeshAndNoPaths)
{
    TestWorld w;
    // The collider is large enough to stand on but is not marked walkable, and that alone keeps it
    // out of the mesh.
    w.Create("Rock").AddComponent<BoxCollider>().size = {10, 1, 10};
    EXPECT_FALSE(NavMesh::Rebuild());
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0.5f, 0}, {1, 0.5f, 1}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    // Having nothing to walk on is a normal state: the calls report failure by their results and
    // log no error.
    EXPECT_EQ(w.CountLog(LogType::Error, "Navigation"), 0);
}

TEST(NavMeshPaths, PathAroundAnObstacleTurnsAtItsCornersWithinTheAgentRadius)
{
    for (float radius : {0.5f, 1.0f})
    {
        SCOPED_TRACE(radius);
        // A new world is loaded for each radius, since the radius is a scene setting that goes
        // into building the mesh.
        NavFixture f(radius);
        NavMeshPath path;
        // The straight line at z = 0.5 would run through the block, which covers z from -2 to 2,
        // so the path has to bend.
        ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0.5f}, {6, 0, 0.5f}, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
        // The start, one turn at each of two block corners, and the goal.
        ASSERT_GE(path.corners.size(), 4u);
        EXPECT_LT(HorizontalDistance(path.corners.front(), {-6, 0, 0.5f}), 1e-3f);
        EXPECT_LT(HorizontalDistance(path.corners.back(), {6, 0, 0.5f}), 1e-3f);
        // Every corner between lies off the block, by about the agent radius from one of its corners.
        for (std::size_t i = 1; i + 1 < path.corners.size(); ++i)
        {
            Vector3 c = path.corners[i];
            float nearest = 1e9f;
            for (Vector3 corner : {Vector3(2, 0, 2), Vector3(-2, 0, 2), Vector3(2, 0, -2), Vector3(-2, 0, -2)})
            {
                nearest = std::min(nearest, HorizontalDistance(c, corner));
            }
            // Erosion keeps the radius along both sides of a corner (√2 × radius across it), plus a cell or two of
            // voxel rounding (cells are 0.2 units).
            EXPECT_LE(nearest, radius * std::sqrt(2.0f) + 0.5f) << "corner " << i << " " << c;
            // For a radius of 0.5 the turn must lie between 0.35 and about 1.21 from the block's
            // corner, for a radius of 1 between 0.7 and about 1.91.
            EXPECT_GE(nearest, radius * 0.7f) << "corner " << i << " cuts into the block " << c;
        }
        // The detour is a little longer than the straight line.
        EXPECT_GT(path.Length(), 12.0f);
        // With a radius of 0.5 the turns fall near (±2.5, 2.5): two legs of about 4.03 and one of
        // 5 make 13.06. With a radius of 1 the sum is about 13.8.
        EXPECT_LT(path.Length(), 14.5f);
    }
}

TEST(NavMeshPaths, ATargetNearTheMeshSnapsToItAndOneFarOffHasNoPath)
{
    NavFixture f;

    struct Case
    {
        Vector3 target;
        bool found;
        const char* name;
    };

    const Case cases[] = {{{9.9f, 0, 5}, true, "just past the eroded edge"},
                          {{5, 1.5f, 5}, true, "above the floor within the agent height"},
                          {{30, 0, 30}, false, "far outside the level"},
                          {{5, 8, 5}, false, "high above the floor"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMeshPath path;
        EXPECT_EQ(f.agent->CalculatePath(c.target, path), c.found);
        // A failed query must leave no corners behind, so a caller cannot follow a stale or
        // partial path.
        EXPECT_EQ(path.corners.empty(), !c.found);
        // Setting a destination must accept and refuse the same targets as the query. No frame is
        // stepped in this loop, so the agent stays at its start for the check of the front corner.
        EXPECT_EQ(f.agent->SetDestination(c.target), c.found);
        if (c.found)
        {
            EXPECT_LT(HorizontalDistance(path.corners.back(), c.target), 1.0f);
            EXPECT_LT(HorizontalDistance(path.corners.front(), f.agent->transform().position()), 1e-3f);
        }
    }
}

TEST(NavMeshAgents, AgentReachesItsDestinationAndStops)
{
    NavFixture f;
    Vector3 target(6, 0, 6);
    ASSERT_TRUE(f.agent->SetDestination(target));
    f.w.StepFrames(1);
    // The straight distance is 12 × √2, about 16.97, and the block on the diagonal only adds to
    // it. One frame at speed 2 takes off no more than 0.04.
    EXPECT_GT(f.agent->remainingDistance(), 16.0f);
    // The way round the block is about 18.4 units, some 9 seconds at speed 2, so 20 seconds is
    // ample.
    float took = f.WalkUntilArrived(20);
    EXPECT_LT(took, 20.0f);
    Vector3 at = f.agent->transform().position();
    EXPECT_LT(HorizontalDistance(at, target), 0.1f);
    EXPECT_FALSE(f.agent->hasPath());
    EXPECT_EQ(f.agent->remainingDistance(), 0);
    // Stepping on after arrival shows that no leftover velocity carries the agent away.
    f.w.StepSeconds(1);
    EXPECT_LT(HorizontalDistance(f.agent->transform().position(), at), 1e-3f) << "the agent crept on";
    EXPECT_LT(f.agent->velocity().magnitude(), 1e-3f);
    // The agent turned its body toward where it walked: north-east, around the block.
    EXPECT_GT(Vector3::Dot(f.agent->transform().forward(), Vector3(1, 0, 1).normalized()), -0.2f);
}

TEST(NavMeshAgents, StopHoldsTheAgentAndResumeWalksOn)
{
    NavFixture f;
    // The way along x = -6 is clear of the block and takes about 6 seconds, so after one second
    // the agent is well under way.
    f.agent->SetDestination({-6, 0, 6});
    f.w.StepSeconds(1);
    f.agent->Stop();
    Vector3 held = f.agent->transform().position();
    f.w.StepSeconds(1);
    EXPECT_LT(HorizontalDistance(f.agent->transform().position(), held), 1e-4f);
    EXPECT_TRUE(f.agent->isStopped());
    // No destination is set again: arriving below proves that stopping had kept it.
    f.agent->Resume();
    f.WalkUntilArrived(20);
    EXPECT_LT(HorizontalDistance(f.agent->transform().position(), {-6, 0, 6}), 0.1f);
}

TEST(NavMeshAgents, WarpTeleportsAndForgetsTheDestination)
{
    NavFixture f;
    f.agent->SetDestination({6, 0, 6});
    f.w.StepSeconds(0.5f);
    ASSERT_TRUE(f.agent->Warp({5, 0, -5}));
    EXPECT_LT(HorizontalDistance(f.agent->transform().position(), {5, 0, -5}), 1e-3f);
    EXPECT_FALSE(f.agent->hasPath());
    // Had the old destination survived the warp, the agent would walk off during this half second.
    f.w.StepSeconds(0.5f);
    EXPECT_LT(HorizontalDistance(f.agent->transform().position(), {5, 0, -5}), 1e-3f);
    // The target lies far outside the floor, so the warp is refused and the agent stays where it
    // was.
    EXPECT_FALSE(f.agent->Warp({40, 0, 40}));
    EXPECT_LT(HorizontalDistance(f.agent->transform().position(), {5, 0, -5}), 1e-3f);
}

TEST(NavMeshAgents, ChangingSpeedMidwayTakesEffect)
{
    NavFixture f;
    // The lane at z = -8 passes the block at a distance, so x alone measures the speed.
    f.agent->Warp({-8, 0, -8});
    f.agent->SetDestination({8, 0, -8});
    // At an acceleration of 50, speed 2 is reached in about 0.04 seconds; the measurement starts
    // well after that.
    f.w.StepSeconds(1);
    float x0 = f.agent->transform().position().x;
    f.w.StepSeconds(2);
    float slow = (f.agent->transform().position().x - x0) / 2;
    f.agent->speed = 4;
    f.w.StepSeconds(0.5f);
    float x1 = f.agent->transform().position().x;
    // The agent has covered about 8 of its 16 units by now and this second adds 4, so it is still
    // at full speed for the velocity check.
    f.w.StepSeconds(1);
    float fast = f.agent->transform().position().x - x1;
    EXPECT_NEAR(slow, 2, 0.1f);
    EXPECT_NEAR(fast, 4, 0.2f);
    EXPECT_NEAR(f.agent->velocity().magnitude(), 4, 0.2f);
}

TEST(NavMeshAgents, MovingTheTransformInCodePutsTheAgentThere)
{
    NavFixture f;
    f.agent->transform().SetPosition({4, 0, 6});
    // The agent must take over the new position during this frame and not write its own old one
    // back over it.
    f.w.StepFrames(1);
    EXPECT_LT(HorizontalDistance(f.agent->transform().position(), {4, 0, 6}), 1e-3f);
    EXPECT_TRUE(f.agent->isOnNavMesh());
}

namespace
{

// Six agents walking across each other around the block, their positions after every step. Any change to what the
// navigation computes moves it.
constexpr std::uint64_t kCrowdCrossingHash = 0x7617f037a6c6b18b;

// Builds its world from nothing on each call and returns a hash over all positions, so two calls
// agree only if the whole run repeats.
std::uint64_t RunCrossing()
{
    NavFixture f;
    std::vector<NavMeshAgent*> agents{f.agent};
    for (int i = 0; i < 5; ++i)
    {
        GameObject& g = f.w.Create("Walker" + std::to_string(i));
        // The walkers start in a column at x = 8 with z at -4, -2, 0, 2 and 4.
        g.transform().SetPosition({8, 0, -4.0f + 2 * i});
        agents.push_back(&g.AddComponent<NavMeshAgent>());
    }
    for (std::size_t i = 0; i < agents.size(); ++i)
    {
        // The guard heads for (6, 4). The walkers head for x = -8 with z falling from 2 to -6, the
        // reverse of their starting order, so their ways cross.
        agents[i]->SetDestination({i == 0 ? 6.0f : -8.0f, 0, 4.0f - 2 * static_cast<float>(i)});
    }
    Fnv1a64 hash;
    for (int step = 0; step < 300; ++step)
    {
        f.w.StepFrames(1);
        for (NavMeshAgent* a : agents)
        {
            // FNV-1a depends on order, so the agents must be visited in the same sequence at every
            // step: 300 steps of 6 agents give 1800 positions.
            hash.Add(a->transform().position());
        }
    }
    return hash.value();
}

} // namespace

// The second run shows that nothing of the first one lingers in the process.
TEST(NavMeshDeterminism, ACrowdCrossingGivesItsPinnedHashOnEveryRun)
{
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_TRUE(MatchesPinnedHash(RunCrossing(), kCrowdCrossingHash, "the crowd's crossing", "kCrowdCrossingHash"));
    }
}

} // namespace Wistmoor::Testing
