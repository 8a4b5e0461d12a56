#include "acceptance_fixture.h"
#include "enemies/enemy.h"
#include "player/movement.h"
#include "save/player_death.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// The whole death loop of a level: the player walks through the save point toward a patrolling guard, is caught and
// killed, the screen fades, and the level is back at the checkpoint with the player free to walk again.
TEST(DeathAndRespawn, ACaughtPlayerDiesFadesAndIsBackAtTheSavePointReleasedWithTheGuardReset)
{
    AcceptanceWorld a;
    TestWorld& w = a.w();
    a.Enter(1);
    w.ClearTrace();
    GameObject& player = a.Object("Player");
    Movement& movement = *player.GetComponent<Movement>();
    Enemies::Enemy& guard = *a.Object("Guard").GetComponent<Enemies::Enemy>();
    PlayerDeath& death = *a.Object("FadeBlack").GetComponent<PlayerDeath>();

    // Straight ahead (+z) at a walk, through the save point at z 2 and on toward the guard's patrol.
    a.touches->Play("stick 0.1 3.3 0 0.6\n");
    ASSERT_TRUE(a.RunUntil([&] { return !w.TraceOf("checkpoint").empty(); }, 3)) << "the save point saved";
    const float savedAtZ = player.transform().position().z;
    const Vector3 savedGuard = guard.transform().position();

    ASSERT_TRUE(a.RunUntil([&] { return !w.TraceOf("death").empty(); }, 20)) << "the guard caught the player";
    EXPECT_GT(player.transform().position().z, savedAtZ + 2) << "caught on the way, not at the save point";
    EXPECT_GT(Vector3::Distance(guard.transform().position(), savedGuard), 1) << "the guard came for the player";
    const auto channels = w.TraceOf("channel");
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].members["name"], "PlayerDied");
    EXPECT_TRUE(death.isFading());
    EXPECT_TRUE(movement.isAttacked);

    ASSERT_TRUE(a.RunUntil([&] { return !w.TraceOf("respawn").empty(); }, 1.1f));
    for (const TraceEntry& e : w.TraceOf("enemy"))
    {
        // The held body is caught already: close by as it is, the guard does not notice it again.
        EXPECT_FALSE(e.t > w.TraceOf("death")[0].t && e.t < w.TraceOf("respawn")[0].t && e.members["state"] == "aggro")
            << e.t << " s";
    }
    EXPECT_NEAR(w.TraceOf("respawn")[0].t - w.TraceOf("death")[0].t, 1.0f, 0.021f);
    EXPECT_EQ(w.TraceOf("load").size(), 1u) << "the checkpoint's saved game was restored";
    // The save point stores its own position for the player.
    EXPECT_NEAR(Vector3::Distance(player.transform().position(), a.Object("SavePoint1").transform().position()), 0,
                0.05f)
        << "back at the save point";
    EXPECT_NEAR(Vector3::Distance(guard.transform().position(), savedGuard), 0, 0.1f) << "the guard where it was";
    bool guardReset = false;
    for (const TraceEntry& e : w.TraceOf("enemy"))
    {
        guardReset = guardReset ||
                     (e.t >= w.TraceOf("death")[0].t && e.members.contains("state") && e.members["state"] == "reset");
    }
    EXPECT_TRUE(guardReset) << "the guard's embrace and attack were reset";
    EXPECT_FALSE(guard.isHugging());
    EXPECT_TRUE(guard.GetIsActive());
    EXPECT_FALSE(movement.isAttacked);
    EXPECT_FALSE(movement.moveFrozen);

    a.RunUntil([&] { return !death.isFading(); }, 2);
    EXPECT_FALSE(death.isFading()) << "the fade back in ended";
    EXPECT_EQ(w.TraceOf("death").size(), 1u);
    EXPECT_EQ(w.TraceOf("checkpoint").size(), 1u) << "the used save point does not save again on the reload";

    // Released: the stick walks the player back, away from the guard.
    const float zAfterRespawn = player.transform().position().z;
    a.touches->Play("stick 0.1 1.1 180 0.6\n");
    w.StepSeconds(1.3f);
    EXPECT_LT(player.transform().position().z, zAfterRespawn - 1.5f);
    EXPECT_EQ(w.TraceOf("death").size(), 1u);
    a.ExpectNoErrors();
}

} // namespace
} // namespace Wistmoor::Testing
