/*
 * Tests the cycle of the big enemy: it appears and disappears with the player's distance, spots a
 * player in its view, and then attacks or gives up depending on cover. Each test builds a
 * `BigFixture`, moves the player or adds a wall, runs simulated time, and compares flags and the
 * recorded sequence of states. The run lengths are chosen around the enemy's clock: a distance
 * check at 0.3 s and then every second, and an appearance that takes 3 s. Changing one of these
 * times means working through the steps again.
 */
#include "enemies/big.h"
#include "enemy_fixture.h"
#include "platform/render/mesh_renderer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Enemies::Big;

namespace
{

// Idle is the only state and has no transitions, so setting a parameter cannot move this animator
// to another state.
const char* const bigController = R"({ "type": "AnimatorController", "name": "TestBigAnimator",
    "parameters": [ { "name": "Appearing", "type": "trigger" }, { "name": "Disappearing", "type": "trigger" },
        { "name": "Spotted", "type": "trigger" }, { "name": "Attack", "type": "trigger" },
        { "name": "Reset", "type": "trigger" }, { "name": "Patrolling", "type": "bool" } ],
    "layers": [ { "name": "Base", "defaultState": "Idle", "states": [ { "name": "Idle" } ] } ] })";

// A big enemy at the origin facing +z with its eye 1 unit up, and a player with the movement controller.
struct BigFixture : EnemyFixture
{
    Big* big = nullptr;
    Light* light = nullptr;
    MeshRenderer* mesh = nullptr;
    GameObject* eye = nullptr;

    // The two flags each leave out one required part, so that the start-up errors can be tested.
    explicit BigFixture(Vector3 playerAt, bool withAnimator = true, bool withEye = true)
    {
        EXPECT_TRUE(w.LoadAssets(bigController));
        AddPlayer(playerAt, true);
        GameObject& g = w.Create("Big");
        // Inactive until all parts and links are in place, because the enemy checks for its
        // animator and eye when it starts.
        g.SetActive(false);
        g.layer = Layers::NameToLayer("Enemies");
        if (withAnimator)
        {
            g.AddComponent<Animator>().controller = w.assets().Find<AnimatorController>("TestBigAnimator");
        }
        eye = &w.Create("Eye", &g.transform());
        eye->transform().SetLocalPosition({0, 1, 0});
        light = &eye->AddComponent<Light>();
        mesh = &w.Create("Cone", &eye->transform()).AddComponent<MeshRenderer>();
        big = &g.AddComponent<Big>();
        big->fieldOfViewLight = light;
        big->VisionMesh = mesh;
        big->playerDiedEvent = &died;
        // Without this link the eye object still exists; only the reference to it is missing.
        if (withEye)
        {
            big->visionGameObject = eye;
        }
        g.SetActive(true);
        w.StepFrames(1);
    }

    /// A point on the ground at `distance` from the origin, `degrees` to the right of +z.
    static Vector3 At(float distance, float degrees)
    {
        // The angle is measured from +z, so the sine gives x and the cosine z: 34 degrees at
        // distance 10 is about (5.59, 1, 8.29). The height 1 is that of the eye, and the view test
        // subtracts it again to stand the player on the ground.
        const float r = degrees * 3.14159265f / 180.0f;
        return {distance * std::sin(r), 1, distance * std::cos(r)};
    }

    std::vector<std::string> States() const { return EnemyFixture::States("Big"); }
};

} // namespace

TEST(BigEnemy, ItAppearsNearerThan25AndDisappearsOnlyBeyond30)
{
    BigFixture f({0, 0, -28}); // behind it: never seen
    f.Run(5);
    EXPECT_FALSE(f.big->isSpawned()) << "28 is too far to appear";
    f.MovePlayer({0, 0, -24});
    // One second is enough for the next distance check but not for the 3 s appearance, so the
    // enemy is caught in the middle of the change.
    f.Run(1.0f);
    EXPECT_TRUE(f.big->isChangingState());
    f.Run(3.0f);
    EXPECT_TRUE(f.big->isSpawned());
    f.MovePlayer({0, 0, -29});
    f.Run(5);
    EXPECT_TRUE(f.big->isSpawned()) << "between 25 and 30 it keeps its condition";
    f.MovePlayer({0, 0, -31});
    f.Run(5);
    EXPECT_FALSE(f.big->isSpawned());
    EXPECT_EQ(f.States(), (std::vector<std::string>{"appearing", "watching", "disappearing", "hidden"}));
}

TEST(BigEnemy, ADistanceCheckWhileChangingStateDoesNothing)
{
    BigFixture f({0, 0, -10});
    f.Run(0.3f); // the first check at 0.3 s starts appearing
    ASSERT_TRUE(f.big->isChangingState());
    // At 40 the player is beyond the limit of 30, so either of the next two checks would start a
    // disappearance if the enemy were not busy.
    f.MovePlayer({0, 0, -40});
    f.Run(2.0f); // checks at 1.3 and 2.3 s come while it appears
    EXPECT_EQ(f.States(), (std::vector<std::string>{"appearing"}));
    f.Run(1.5f);
    EXPECT_TRUE(f.big->isSpawned());
    f.Run(1.0f);
    EXPECT_EQ(f.States(), (std::vector<std::string>{"appearing", "watching", "disappearing"}));
}

TEST(BigEnemy, TheViewTestAllows34AndAHalfDegreesEitherSide)
{
    // The limit lies between 34 and 35 degrees, and the negative angle shows that it holds on both
    // sides.
    for (auto [degrees, seen] : {std::pair{34.0f, true}, std::pair{-34.0f, true}, std::pair{35.0f, false}})
    {
        SCOPED_TRACE(degrees);
        BigFixture f(BigFixture::At(10, degrees) - Vector3(0, 1, 0));
        f.Run(3.5f); // appeared at 3.3 s
        ASSERT_TRUE(f.big->isSpawned());
        EXPECT_EQ(f.big->isAggro(), seen);
    }
}

TEST(BigEnemy, WithALineOfSightAfterAggroTimeItAttacksAndRaisesTheDeathChannelAfter5Point6Seconds)
{
    BigFixture f({0, 0, 10});
    f.Run(3.4f);
    ASSERT_TRUE(f.big->isAggro());
    EXPECT_EQ(f.light->color, Color(1, 0, 0, 1));
    EXPECT_EQ(f.mesh->material().GetColor("_Emission"), Color(1, 0, 0, 1));
    // Turned toward the player: step aside and it follows at 85 degrees a second.
    f.MovePlayer({3, 0, 10});
    // At 85 degrees a second, 0.1 s allows a turn of at most 8.5 degrees, a forward x of about
    // 0.15. The threshold of 0.05 leaves room for a frame's delay.
    f.Run(0.1f);
    EXPECT_GT(f.big->transform().forward().x, 0.05f);
    f.MovePlayer({0, 0, 10});
    f.Run(6);
    ASSERT_EQ(f.deaths.raises, 1);
    // The decision to attack falls 2 s after spotting and the death channel is raised 3.6 s later.
    // The tolerance is just over one frame of 0.02 s.
    EXPECT_NEAR(f.deaths.lastTime - f.TimeOf("Big", "spotted"), 2 + 3.6f, 0.021f);
    EXPECT_TRUE(f.movement->moveFrozen);
    EXPECT_FALSE(f.movement->canJump);
    EXPECT_TRUE(f.big->isAggro()) << "it stays spotted until reset";
    f.Run(10);
    EXPECT_EQ(f.deaths.raises, 1) << "and does not attack again";
    EXPECT_EQ(f.States(), (std::vector<std::string>{"appearing", "watching", "spotted", "attack"}));
}

TEST(BigEnemy, HidingBehindCoverInTimeCancelsTheAttackAndItTurnsBackFor1Point5Seconds)
{
    BigFixture f({3, 0, 10});
    f.Run(3.4f);
    ASSERT_TRUE(f.big->isAggro());
    f.Run(1.0f);
    // The player stands about 17 degrees to the right, within the view, and one second is more
    // than enough to turn that far.
    const float turned = Vector3::Angle(f.big->transform().forward(), Vector3::forward());
    EXPECT_GT(turned, 10.0f);
    // The line from the enemy to the player passes x = 2.1 at z = 7, so the wall has to cover that
    // point. It goes up about 1.1 s after spotting, ahead of the decision at 2 s.
    f.AddWall({3, 1, 7}, {3, 4, 0.5f}); // cover before the decision
    f.Run(1.1f);
    EXPECT_FALSE(f.big->isAggro());
    EXPECT_TRUE(f.big->returning());
    EXPECT_EQ(f.light->color, Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1));
    // Turning back starts with the decision at about 5.3 s and lasts 1.5 s, so it is over when
    // this step ends at about 7.1 s.
    f.Run(1.6f);
    EXPECT_FALSE(f.big->returning());
    EXPECT_LT(Vector3::Angle(f.big->transform().forward(), Vector3::forward()), turned);
    // Long enough for a pending attack to have raised the death channel, had it not been
    // cancelled.
    f.Run(8);
    EXPECT_EQ(f.deaths.raises, 0);
    EXPECT_EQ(f.States(), (std::vector<std::string>{"appearing", "watching", "spotted", "watching"}));
}

TEST(BigEnemy, ResetHidesItAgainAndTheDistanceCheckBringsItBack)
{
    BigFixture f({0, 0, 10});
    // Spotting at 3.3 s plus 5.6 s puts the death at about 8.9 s.
    f.Run(9.5f);
    ASSERT_EQ(f.deaths.raises, 1);
    f.big->ResetBig();
    EXPECT_FALSE(f.big->isAggro());
    EXPECT_EQ(f.big->transform().rotation(), Quaternion::identity());
    // Behind the enemy but within 25: near enough for it to appear again, yet out of its view, so
    // it goes back to watching without spotting the player.
    f.MovePlayer({0, 0, -10});
    f.Run(3.1f);
    EXPECT_FALSE(f.big->isSpawned());
    f.Run(4.5f);
    EXPECT_TRUE(f.big->isSpawned());
    const std::vector<std::string> states = f.States();
    // Skips the four states up to the attack: appearing, watching, spotted and attack. The list
    // must hold at least four entries for this range to be valid.
    EXPECT_EQ(std::vector<std::string>(states.begin() + 4, states.end()),
              (std::vector<std::string>{"reset", "disappearing", "hidden", "appearing", "watching"}));
}

TEST(BigEnemy, MissingAnimatorOrEyeIsReportedAndLeavesItInactive)
{
    {
        BigFixture f({0, 0, 10}, false, true);
        EXPECT_EQ(f.w.CountLog(LogType::Error, "Big Sis Error: No animator on Big"), 1);
        EXPECT_FALSE(f.big->isActive());
        // Far longer than the 3.3 s after which a working enemy would have spotted a player
        // standing here.
        f.Run(8);
        EXPECT_FALSE(f.big->isAggro());
        const std::size_t before = f.States().size();
        f.big->ResetBig();
        EXPECT_EQ(f.States().size(), before) << "a reset does nothing";
    }
    {
        BigFixture f({0, 0, 10}, true, false);
        EXPECT_EQ(f.w.CountLog(LogType::Error, "Big Enemy Error: Vision gameobject missing, please attach one!"), 1);
        EXPECT_FALSE(f.big->isActive());
        f.Run(8);
        EXPECT_FALSE(f.big->isAggro());
    }
}

TEST(BigEnemy, CancellingAnAttackSpottedDuringADisappearanceLeavesItFreeToChangeAgain)
{
    BigFixture f({0, 0, -24});
    f.Run(4.5f);
    ASSERT_TRUE(f.big->isSpawned());
    f.MovePlayer({0, 0, -31});
    f.Run(1.0f);
    ASSERT_TRUE(f.big->isChangingState()) << "disappearing";
    f.MovePlayer({0, 0, 10});
    // Short enough that the disappearance is still running when the enemy spots the player in
    // front of it.
    f.Run(0.3f);
    ASSERT_TRUE(f.big->isAggro()) << "spotted while it disappears";
    f.AddWall({0, 1, 7}, {4, 4, 0.5f});
    // Takes in the decision 2 s after spotting, which finds the wall in the way and cancels the
    // attack.
    f.Run(3.0f);
    ASSERT_FALSE(f.big->isAggro());
    EXPECT_FALSE(f.big->isChangingState()) << "the cancelled change must not keep it changing for good";
    f.MovePlayer({0, 0, -40});
    // Leaves time for a distance check and a whole disappearance. An enemy still marked as
    // changing would ignore the checks and stay.
    f.Run(8);
    EXPECT_FALSE(f.big->isSpawned()) << "and it disappears once the player is gone";
}

} // namespace Wistmoor::Testing
