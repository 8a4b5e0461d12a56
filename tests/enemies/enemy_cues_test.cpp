/*
 * Checks the order of the sound cues an enemy sends and the speed it reports to its animator. A
 * CueRecorder sits in the sound manager's place; its cue methods append their own names to a list,
 * which the tests compare after taking the enemy through a chase, an embrace, a push-down or, for
 * Big, an appearance. The list keeps growing, so it is cleared between phases that are compared
 * apart.
 */
#include "enemies/big.h"
#include "enemy_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Enemies::Enemy;

namespace
{

/// Stands in for the enemy sound manager: notes each cue it is given by name.
class CueRecorder : public Component
{
public:
    std::vector<std::string> cues;

    void Onset() { cues.emplace_back("Onset"); }

    void Spotted() { cues.emplace_back("Spotted"); }

    void Hold() { cues.emplace_back("Hold"); }

    void AttackPlayer() { cues.emplace_back("AttackPlayer"); }

    void PushedDown() { cues.emplace_back("PushedDown"); }

    void GettingUp() { cues.emplace_back("GettingUp"); }

    // The sound manager field takes a plain component, even a Light, so the cues are reached
    // through the names registered here, which have to match the cue names exactly.
    static void Reflect(Reflector& r)
    {
        r.Method("Onset", &CueRecorder::Onset);
        r.Method("Spotted", &CueRecorder::Spotted);
        r.Method("Hold", &CueRecorder::Hold);
        r.Method("AttackPlayer", &CueRecorder::AttackPlayer);
        r.Method("PushedDown", &CueRecorder::PushedDown);
        r.Method("GettingUp", &CueRecorder::GettingUp);
    }
};

WISTMOOR_REGISTER_COMPONENT(CueRecorder);

const char* const speedController = R"({ "type": "AnimatorController", "name": "TestEnemyAnimator",
    "parameters": [ { "name": "Speed", "type": "float" } ],
    "layers": [ { "name": "Base", "defaultState": "Idle", "states": [ { "name": "Idle" } ] } ] })";

} // namespace

TEST(EnemyCues, TheSoundManagerHearsEachCueOfAChaseAnEmbraceAndAPushDown)
{
    EnemyFixture f;
    f.kind.runSpeed = 0;
    f.kind.walkSpeed = 0;
    // 5 ahead, within the view distance of 8, so the first view test at 4 s sees the player.
    f.AddPlayer({0, 0, 5}, true);
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    auto& cues = e.gameObject().AddComponent<CueRecorder>();
    e._enemySoundManager = &cues;
    f.Begin({&e});
    f.Run(4.05f); // seen
    // 12 away is beyond the sphere radius of 8, and the next run outlasts the aggroTime of 2, so
    // the chase ends.
    f.MovePlayer({0, 0, -12});
    f.Run(2.1f); // the aggro is given up: the player left the sphere
    EXPECT_EQ(cues.cues, (std::vector<std::string>{"Spotted", "Onset", "Hold"}));
    cues.cues.clear();
    e.PushDown();
    f.Run(3.05f);
    EXPECT_EQ(cues.cues, (std::vector<std::string>{"PushedDown", "GettingUp"}));
    cues.cues.clear();
    f.MovePlayer({0, 0, 0.8f});
    e.SetAggro(true);
    // Covers the wait for a behaviour loop plus the embraceDelay of 0.5, which ends in the attack
    // cue.
    f.Run(0.65f);
    // Without way points the enemy never switched back to walking, so no new onset.
    EXPECT_EQ(cues.cues, (std::vector<std::string>{"AttackPlayer"}));
}

TEST(EnemyCues, AnEnemyWithoutASoundManagerOrWithAStrangeOneCarriesOn)
{
    EnemyFixture f;
    f.kind.runSpeed = 0;
    f.kind.walkSpeed = 0;
    f.AddPlayer({0, 0, 5});
    Enemy& e = f.AddEnemy("Guard", {0, 0, 0});
    // A component without the cue operations: the cues are skipped, nothing is logged.
    e._enemySoundManager = &e.gameObject().AddComponent<Light>();
    f.Begin({&e});
    f.Run(4.05f);
    EXPECT_TRUE(e.GetAggro());
    EXPECT_EQ(f.w.CountLog(LogType::Error, ""), 0);
}

TEST(EnemyCues, TheBigEnemyCuesItsAppearanceSpottingAttackAndDisappearance)
{
    EnemyFixture f;
    f.AddPlayer({0, 0, 10}, true);
    GameObject& g = f.w.Create("Big");
    // Kept inactive until the eye and the sound manager are set, so that Awake finds them in
    // place.
    g.SetActive(false);
    g.layer = Layers::NameToLayer("Enemies");
    g.AddComponent<Animator>();
    GameObject& eye = f.w.Create("Eye", &g.transform());
    eye.transform().SetLocalPosition({0, 1, 0});
    auto& big = g.AddComponent<Enemies::Big>();
    big.visionGameObject = &eye;
    auto& cues = g.AddComponent<CueRecorder>();
    big.enemySoundManager = &cues;
    g.SetActive(true);
    f.w.StepFrames(1);
    f.Run(9.5f);
    // The reset makes Big disappear, which adds the closing PushedDown.
    big.ResetBig();
    EXPECT_EQ(cues.cues, (std::vector<std::string>{"GettingUp", "Spotted", "AttackPlayer", "PushedDown"}));
}

TEST(EnemySpeedReport, TheSpeedIsMeasuredEvery0Point7SecondsAndFedToTheAnimator)
{
    EnemyFixture f;
    ASSERT_TRUE(f.w.LoadAssets(speedController));
    f.AddPlayer({0, 0, -15});
    Enemy& e = f.AddEnemy("Guard", {-6, 0, 0});
    auto& animator = e.gameObject().AddComponent<Animator>();
    animator.controller = f.w.assets().Find<AnimatorController>("TestEnemyAnimator");
    f.AddWayPoint(e, {8, 0, 0});
    f.Begin({&e});
    // Stops between the reports at 0.5 s and 1.2 s. The enemy has walked for 0.1 s at speed 2, so
    // it is near x = -5.8 while the reported speed is still 0.
    f.Run(1.1f);
    EXPECT_EQ(e.GetSpeed(), 0) << "measured at 0.5 s, before the patrol began at 1 s";
    EXPECT_GT(e.transform().position().x, -5.9f) << "though it walks now";
    f.Run(0.15f); // the report at 1.2 s
    EXPECT_GT(e.GetSpeed(), 1.0f);
    EXPECT_EQ(animator.GetFloat("Speed"), e.GetSpeed());
}

} // namespace Wistmoor::Testing
