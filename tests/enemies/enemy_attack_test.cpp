/*
 * Drives enemies through close contact with the player: embrace, attack, player death, push-down,
 * sleep and reset. CloseRange gives enemies a speed of 0, so the positions a test sets decide who
 * is in reach, and game time alone moves the sequences on. A test adds its enemies, calls Begin to
 * wake them and then runs 1.01 s to get past the first behaviour loop at 1 s before it checks or
 * acts. Results are read from the enemy's flags, the player's movement controller, the death
 * counter and the trace of states.
 */
#include "enemy_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Enemies::Enemy;

namespace
{

const char* const playerController = R"({ "type": "AnimatorController", "name": "TestPlayerAnimator",
    "parameters": [ { "name": "EnemyAttack0", "type": "trigger" }, { "name": "EnemyAttack2", "type": "trigger" } ],
    "layers": [ { "name": "Base", "defaultState": "Idle", "states": [ { "name": "Idle" } ] } ] })";

// A held-still player with the movement controller and an animator, and still enemies (speed 0).
struct CloseRange : EnemyFixture
{
    Animator* playerAnimator = nullptr;

    CloseRange()
    {
        // Overrides the fixture's 2 and 3, so an enemy in aggro cannot close the distance and
        // reach depends on placement alone.
        kind.walkSpeed = 0;
        kind.runSpeed = 0;
        EXPECT_TRUE(w.LoadAssets(playerController)) << (w.assets().errors().empty() ? "" : w.assets().errors().back());
        AddPlayer({0, 0, 0}, true);
        playerAnimator = &player->AddComponent<Animator>();
        playerAnimator->controller = w.assets().Find<AnimatorController>("TestPlayerAnimator");
    }

    bool Ignored(Enemy& e) const
    {
        return Physics::GetIgnoreCollision(*player->GetComponent<Collider>(), *e.GetComponent<Collider>());
    }
};

} // namespace

TEST(EnemyEmbrace, TheDeathChannelIsRaisedEmbraceDelayPlusHalfTheAttackAfterTheEmbraceBegan)
{
    CloseRange f;
    f.kind.typeId = 2;
    // 0.8 behind the player and facing +z towards them: inside the embraceDistance of 1, so the
    // embrace starts at the first loop without a step taken.
    Enemy& e = f.AddEnemy("Hugger", {0, 0, -0.8f});
    e.minimumAlwaysDetectRange = 0.5f;
    f.Begin({&e});
    e.SetAggro(true);
    f.Run(1.01f);
    ASSERT_TRUE(e.isHugging());
    EXPECT_TRUE(f.movement->GetIsAttacked());
    EXPECT_TRUE(f.movement->moveFrozen);
    // 2 is the stopped state, which also makes the enemy inactive while it holds the player.
    EXPECT_EQ(e.GetState(), 2);
    EXPECT_FALSE(e.GetIsActive());
    // Ends about 1.53 s in, just past the embraceDelay of 0.5 counted from the embrace at about 1
    // s.
    f.Run(0.52f);
    EXPECT_TRUE(f.playerAnimator->GetBool("EnemyAttack2")) << "the attack trigger names the kind";
    EXPECT_FALSE(f.playerAnimator->GetBool("EnemyAttack0"));
    EXPECT_TRUE(f.Ignored(e));
    EXPECT_FALSE(e.viewConeLight->gameObject().activeSelf());
    EXPECT_FALSE(f.movement->canJump) << "the player is held for good";
    EXPECT_EQ(f.deaths.raises, 0);
    // The attack began at about 1.5 s and the channel is due 1.5 s later, at about 3 s; this run
    // stops near 3.13 s.
    f.Run(1.6f);
    ASSERT_EQ(f.deaths.raises, 1);
    EXPECT_NEAR(f.deaths.lastTime - f.TimeOf("Hugger", "embrace"), 0.5f + 1.5f, 0.021f);
    EXPECT_NEAR(f.TimeOf("Hugger", "attack") - f.TimeOf("Hugger", "embrace"), 0.5f, 0.021f);
    auto channels = f.w.TraceOf("channel");
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].members["name"], "PlayerDied");
    EXPECT_FALSE(e.isHugging());
    EXPECT_FALSE(e.GetAggro()) << "not always aggressive: back to the patrol";
    EXPECT_TRUE(e.GetIsActive());
}

TEST(EnemyEmbrace, OfTwoEnemiesReachingThePlayerTogetherTheSecondLetsThePlayerThroughAndRetries)
{
    CloseRange f;
    Enemy& first = f.AddEnemy("First", {0, 0, -0.8f});
    Enemy& second = f.AddEnemy("Second", {0, 0, 0.8f});
    second.alwaysAggro = true;
    f.Begin({&first, &second});
    first.SetAggro(true);
    f.Run(1.01f);
    // The player's attacked flag works as a lock: while First has it set, Second keeps its aggro
    // but cannot embrace.
    EXPECT_TRUE(first.isHugging());
    EXPECT_FALSE(second.isHugging());
    EXPECT_TRUE(second.GetAggro());
    EXPECT_TRUE(f.Ignored(second));
    f.Run(3);
    EXPECT_EQ(f.deaths.raises, 1);
    EXPECT_FALSE(second.isHugging()) << "the player is still held";
    // First is put to sleep before the release, or it could compete for the freed player, who is
    // still 0.8 away from both.
    first.BehaviourInactive(true);
    // Released (as a respawn does): the second enemy takes hold at its next behaviour loop.
    f.movement->SetIsAttacked(false);
    f.Run(0.1f);
    EXPECT_TRUE(second.isHugging());
    EXPECT_FALSE(first.isHugging());
}

TEST(EnemyEmbrace, AnEmbraceWithoutItsAttackReleasesThePlayer)
{
    CloseRange f;
    Enemy& e = f.AddEnemy("Hugger", {0, 0, 0.8f});
    f.Begin({&e});
    e.SetAggro(true);
    f.Run(1.01f);
    ASSERT_TRUE(e.isHugging());
    ASSERT_TRUE(f.movement->moveFrozen);
    f.MovePlayer({9, 0, 0}); // out of reach, and out of the sphere, before the delay ends
    // Passes the 0.5 s delay, after which reach matters again: at about 9 the player is past both
    // the embraceDistance of 1 and the sphere radius of 8, so the attack is dropped and the hold
    // undone.
    f.Run(0.52f);
    EXPECT_FALSE(e.isHugging());
    EXPECT_FALSE(f.movement->moveFrozen);
    EXPECT_FALSE(f.movement->GetIsAttacked());
    EXPECT_TRUE(f.movement->canPush);
    f.Run(3);
    EXPECT_EQ(f.deaths.raises, 0);
    const std::vector<std::string> states = f.States("Hugger");
    EXPECT_EQ(states, (std::vector<std::string>{"dormant", "patrol", "aggro", "embrace", "patrol"}));
}

TEST(EnemyPushDown, APushedDownEnemyLiesStillLetsThePlayerThroughShowsGreenAndGetsUp)
{
    CloseRange f;
    // Behind the enemy, which faces +z, and 3 away: outside its cone and too far for an embrace,
    // so it stays on patrol.
    f.MovePlayer({0, 0, -3});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.Begin({&e});
    f.Run(1.01f);
    Light& light = *e.viewConeLight;
    e.PushDown();
    EXPECT_FALSE(e.GetIsActive());
    EXPECT_TRUE(f.Ignored(e));
    EXPECT_TRUE(light.gameObject().activeSelf());
    EXPECT_EQ(light.color, Color(0, 1, 0, 1));
    f.Run(1);
    e.PushDown();          // refused: it is already down
    f.moveState.value = 2; // would hide the cone if the behaviour loop ran
    // Ends 2.9 s after the first push. Had the second push restarted the 3 s count, the enemy
    // would still be down at the checks after the next run, at 3.05 s.
    f.Run(1.9f);
    EXPECT_FALSE(e.GetIsActive());
    EXPECT_TRUE(light.gameObject().activeSelf());
    EXPECT_EQ(light.color, Color(0, 1, 0, 1));
    f.Run(0.15f); // 3 s after the first push
    EXPECT_TRUE(e.GetIsActive());
    EXPECT_FALSE(f.Ignored(e));
    const Color yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    EXPECT_EQ(light.color, yellow);
    const std::vector<std::string> states = f.States("Guard");
    EXPECT_EQ(states, (std::vector<std::string>{"dormant", "patrol", "pushedDown", "gettingUp", "patrol"}));
}

TEST(EnemyPushDown, AnEmbracingEnemyCannotBePushedAndAnAlwaysAggressiveOneGetsUpAggressive)
{
    CloseRange f;
    Enemy& hugger = f.AddEnemy("Hugger", {0, 0, -0.8f});
    Enemy& angry = f.AddEnemy("Angry", {5, 0, 5});
    angry.alwaysAggro = true;
    f.Begin({&hugger, &angry});
    hugger.SetAggro(true);
    f.Run(1.01f);
    ASSERT_TRUE(hugger.isHugging());
    hugger.PushDown();
    EXPECT_FALSE(hugger.IsSequenceRunning("PushDownDelay"));
    EXPECT_TRUE(hugger.isHugging());

    angry.PushDown();
    EXPECT_TRUE(angry.IsSequenceRunning("PushDownDelay"));
    f.Run(3.05f);
    EXPECT_TRUE(angry.GetAggro());
    EXPECT_TRUE(angry.GetIsActive());
}

TEST(EnemyPushDown, AnEnemyDownStaysDownThroughAnAggroAndASleepUntilItIsReset)
{
    using Enemies::EnemyCondition;
    CloseRange f;
    f.MovePlayer({0, 0, -3});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.Begin({&e});
    f.Run(1.01f);
    e.PushDown();
    // The flag is stored while the enemy is down, but the condition ranks PushedDown above it; it
    // surfaces as Aggro once the reset clears the push.
    e.SetAggro(true);
    EXPECT_EQ(e.condition(), EnemyCondition::PushedDown);
    e.BehaviourInactive(true); // ends the sequence that would get it up
    EXPECT_EQ(e.condition(), EnemyCondition::Dormant);
    // Waking does not restart the ended sequence, so from here the reset is what gets the enemy
    // up.
    e.BehaviourInactive(false);
    EXPECT_EQ(e.condition(), EnemyCondition::PushedDown);
    e.ResetEnemy();
    EXPECT_EQ(e.condition(), EnemyCondition::Aggro);
    EXPECT_EQ(f.States("Guard"),
              (std::vector<std::string>{"dormant", "patrol", "pushedDown", "dormant", "pushedDown", "reset"}));
}

TEST(EnemyReset, ResetLeavesAggroStateAndWayPointForTheLoaderAndShowsTheCone)
{
    CloseRange f;
    f.MovePlayer({0, 0, -6});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    f.AddWayPoint(e, {0, 0, 0});
    f.AddWayPoint(e, {3, 0, 0});
    f.AddWayPoint(e, {6, 0, 0});
    f.Begin({&e});
    f.Run(1.01f);
    // Gives the reset a running sequence, an inactive enemy and ignored collisions to deal with;
    // the aggro and way point set next must survive it.
    e.PushDown();
    e.SetAggro(true);
    e.SetCurrentWaypoint(2);
    e.viewConeLight->gameObject().SetActive(false);
    const int state = e.GetState();
    e.ResetEnemy();
    EXPECT_TRUE(e.GetIsActive());
    EXPECT_FALSE(e.IsSequenceRunning("PushDownDelay"));
    EXPECT_TRUE(e.GetAggro());
    EXPECT_EQ(e.GetCurrentWaypoint(), 2);
    EXPECT_EQ(e.GetState(), state);
    EXPECT_TRUE(e.viewConeLight->gameObject().activeSelf());
    EXPECT_TRUE(f.Ignored(e)) << "collisions stay off until the next push-down ends";
    EXPECT_EQ(f.States("Guard").back(), "reset");
    e.SetAlwaysAggro(false);
    EXPECT_FALSE(e.GetAggro());
    EXPECT_FALSE(e.alwaysAggro);
}

} // namespace Wistmoor::Testing
