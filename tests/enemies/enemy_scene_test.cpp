/*
 * Runs a small level made of the shipped enemy prefabs and checks that it loads and patrols
 * without logged errors or warnings, and that two equal runs give equal results. RunLevel moves
 * the player, steps one frame and folds every enemy's pose and condition into a single hash, so a
 * difference in any frame carries through to the end. Each run gets its own TestWorld; only the
 * level text is shared.
 */
#include "enemies/big.h"
#include "enemies/enemy.h"
#include "platform/animation/animator.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "support/test_world.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace Wistmoor::Testing
{

using namespace Platform;
using Enemies::Enemy;

namespace
{

// The shipped prefabs in a text-built level: a floor, a player, two patrolling guards and a big enemy.
const char* const levelJson = R"({ "name": "EnemyLevel",
  "objects": [
    { "id": "floor", "name": "Floor", "position": [0, -0.5, 0],
      "components": [ { "type": "BoxCollider", "size": [60, 1, 60], "walkable": true } ] },
    { "id": "player", "name": "Player", "tag": "Player", "layer": "Player", "position": [0, 0, -12],
      "components": [ { "type": "Rigidbody", "isKinematic": true, "useGravity": false },
                      { "type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.3, "height": 2 } ] },
    { "id": "wp1", "name": "WP1", "position": [-6, 0, 0] },
    { "id": "wp2", "name": "WP2", "position": [6, 0, 0],
      "components": [ { "type": "WayPoint", "specificWaitTime": 0.5, "enemyLookDirection": 90 } ] },
    { "id": "guard1", "prefab": "prefabs/enemy.json", "name": "Guard1", "position": [-6, 0, 0],
      "overrides": { "Enemy": { "wayPoints": ["obj:wp1", "obj:wp2"], "useWaitTime": true, "rotateAtWaypoints": true } } },
    { "id": "guard2", "prefab": "prefabs/enemy.json", "name": "Guard2", "position": [6, 0, 6],
      "overrides": { "Enemy": { "wayPoints": ["obj:wp2", "obj:wp1"], "loopWaypointRoutine": false } } },
    { "id": "big", "prefab": "prefabs/big_enemy.json", "position": [0, 0, 20] } ] })";

// Hashes the bit pattern of the float rather than its value, so even the smallest rounding
// difference changes the result. The multiplication follows the xor, which makes the order of the
// calls count.
std::uint64_t Mix(std::uint64_t h, float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211ull;
}

// Runs the level for `seconds` with the player walking in and returns a hash of the enemies' poses and conditions.
std::uint64_t RunLevel(TestWorld& w, float seconds)
{
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    auto result = w.LoadScene(levelJson);
    EXPECT_TRUE(result.ok) << result.error;
    GameObject* player = w.scene().FindWithTag("Player");
    std::uint64_t h = 1469598103934665603ull;
    for (float t = 0; t < seconds; t += 0.02f)
    {
        // Set before the step so that this frame already sees it. At 0.4 units per second the
        // player gets from z = -12 to about -7.2 after 12 s and -4 after 20 s.
        player->transform().SetPosition({0, 0, -12 + t * 0.4f});
        w.StepFrames(1);
        // The order in which the enemies are found feeds the hash too, so it has to be the same in
        // both runs.
        for (Enemy* e : w.scene().FindObjectsOfType<Enemy>())
        {
            const Vector3 p = e->transform().position();
            h = Mix(Mix(Mix(h, p.x), p.z), e->transform().rotation().y);
            // Packs three values into one number: way point 1, state 2 and aggro give 8 + 4 + 1 =
            // 13. They stay distinct while the state is between 0 and 3.
            h = Mix(h, static_cast<float>(e->GetCurrentWaypoint() * 8 + e->GetState() * 2 + (e->GetAggro() ? 1 : 0)));
        }
    }
    return h;
}

} // namespace

TEST(EnemyLevel, TheShippedPrefabsAndSettingsLoadAndPatrolWithoutErrors)
{
    TestWorld w(TestWorld::Options{true});
    RunLevel(w, 12);
    EXPECT_EQ(w.CountLog(LogType::Error, ""), 0) << (w.log().empty() ? "" : w.log().back().message);
    EXPECT_EQ(w.CountLog(LogType::Warning, ""), 0) << (w.log().empty() ? "" : w.log().back().message);
    Enemy* guard = w.scene().Find("Guard1")->GetComponent<Enemy>();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->thisEnemy->name(), "Guard");
    EXPECT_FALSE(guard->behaviourInactive);
    EXPECT_TRUE(guard->GetComponent<Animator>()->HasController());
    EXPECT_EQ(guard->viewConeLight->range, 10);
    // Guard1 starts on its first way point at x = -6 and heads for x = 6, so passing -5 takes at
    // least one unit of walking.
    EXPECT_GT(guard->transform().position().x, -5.0f) << "it walked toward its second way point";
    EXPECT_NE(w.scene().FindObjectOfType<Enemies::Big>(), nullptr);
}

TEST(EnemyLevel, TheSameRunTwiceGivesTheSamePosesAndConditions)
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    {
        // The inner scope destroys this world before the second one is built, so the runs never
        // exist side by side.
        TestWorld w(TestWorld::Options{true});
        first = RunLevel(w, 20);
    }
    {
        TestWorld w(TestWorld::Options{true});
        second = RunLevel(w, 20);
    }
    EXPECT_EQ(first, second);
}

} // namespace Wistmoor::Testing
