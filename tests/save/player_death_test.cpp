/*
 * Checks the timing of the death sequence by stepping a test world and reading its trace.
 * PlayerRespawn traces "death" and starts the fade, "respawn" follows about one second later when
 * the player is put back at the saved point, and the fade ends after about two and a half seconds.
 * Each test builds a DeathFixture, which leaves the player far from the saved position so that the
 * reset shows in their coordinates.
 */
#include "platform/scene/transform.h"
#include "save/player_death.h"
#include "save/save_point_manager.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor
{
namespace
{

using Platform::Vector3;
using SaveLoadSystem::SavePointManager;

/// A player, a coordinator with one save point that has saved at (5, 0, 0), and the black overlay.
struct DeathFixture
{
    Testing::TestWorld w;
    Platform::GameObject& player = w.Create("Player");
    SavePointManager* coordinator = nullptr;
    PlayerDeath* death = nullptr;

    explicit DeathFixture(bool withCoordinator = true)
    {
        player.tag = "Player";
        if (withCoordinator)
        {
            coordinator = &w.CreateWith<SavePointManager>("SavePoints");
            Platform::GameObject& point = w.Create("SavePoint1", &coordinator->transform());
            point.transform().SetPosition({5, 0, 0});
            coordinator->savePoints.emplace_back(&point);
            player.transform().SetPosition({5, 0, 0});
            coordinator->SaveGame();
        }
        death = &w.CreateWith<PlayerDeath>("FadeBlack");
        // Runs the overlay's first frame before a test can touch its fields; the test of
        // animationDuration depends on that order.
        w.StepFrames(1);
        player.transform().SetPosition({20, 0, 0});
        w.ClearTrace();
    }

    float StartTime() const { return w.TraceOf("death").at(0).t; }
};

TEST(PlayerDeath, ResetsAfterOneSecondAndEndsAfterTwoAndAHalf)
{
    DeathFixture f;
    f.death->PlayerRespawn();
    ASSERT_EQ(f.w.TraceOf("death").size(), 1u);
    EXPECT_TRUE(f.death->isFading());

    f.w.StepSeconds(0.9f);
    EXPECT_TRUE(f.w.TraceOf("respawn").empty());
    EXPECT_EQ(f.player.transform().position(), Vector3(20, 0, 0));

    f.w.StepSeconds(0.2f);
    ASSERT_EQ(f.w.TraceOf("respawn").size(), 1u);
    EXPECT_NEAR(f.w.TraceOf("respawn")[0].t - f.StartTime(), 1.0f, 0.021f);
    EXPECT_EQ(f.player.transform().position(), Vector3(5, 0, 0));

    // The steps so far add up to 0.9 + 0.2 + 1.35 = 2.45 seconds, just short of the end at 2.5;
    // the next 0.1 passes it.
    f.w.StepSeconds(1.35f);
    EXPECT_TRUE(f.death->isFading());
    f.w.StepSeconds(0.1f);
    EXPECT_FALSE(f.death->isFading());
}

TEST(PlayerDeath, SecondRespawnDuringTheSequenceIsIgnoredAndOneAfterItStartsAgain)
{
    DeathFixture f;
    f.death->PlayerRespawn();
    f.w.StepSeconds(0.5f);
    f.death->PlayerRespawn();
    EXPECT_EQ(f.w.TraceOf("death").size(), 1u);
    // Long enough for a second sequence begun at 0.5 seconds to respawn as well, so a single
    // "respawn" shows that the repeated call was ignored.
    f.w.StepSeconds(3);
    EXPECT_EQ(f.w.TraceOf("respawn").size(), 1u);
    EXPECT_FALSE(f.death->isFading());

    f.death->PlayerRespawn();
    EXPECT_EQ(f.w.TraceOf("death").size(), 2u);
    f.w.StepSeconds(3);
    EXPECT_EQ(f.w.TraceOf("respawn").size(), 2u);
}

TEST(PlayerDeath, WithoutACoordinatorNothingHappens)
{
    DeathFixture f(false);
    f.death->PlayerRespawn();
    EXPECT_FALSE(f.death->isFading());
    f.w.StepSeconds(3);
    EXPECT_TRUE(f.w.TraceOf("death").empty());
    EXPECT_TRUE(f.w.TraceOf("respawn").empty());
}

TEST(PlayerDeath, APausedGameHoldsTheSequence)
{
    DeathFixture f;
    f.death->PlayerRespawn();
    // At scale 0 the five stepped seconds don't count towards the sequence. Back at scale 1 it
    // carries on, and 1.1 seconds bring the respawn.
    f.w.time().SetTimeScale(0);
    f.w.StepSeconds(5);
    EXPECT_TRUE(f.w.TraceOf("respawn").empty());
    EXPECT_TRUE(f.death->isFading());
    f.w.time().SetTimeScale(1);
    f.w.StepSeconds(1.1f);
    EXPECT_EQ(f.w.TraceOf("respawn").size(), 1u);
}

TEST(PlayerDeath, TheDurationIsTakenOnTheFirstFrame)
{
    DeathFixture f;
    // Comes after the fixture's frame and so too late: the respawn still happens within 1.1
    // seconds.
    f.death->animationDuration = 3;
    f.death->PlayerRespawn();
    f.w.StepSeconds(1.1f);
    EXPECT_EQ(f.w.TraceOf("respawn").size(), 1u);
}

} // namespace
} // namespace Wistmoor
