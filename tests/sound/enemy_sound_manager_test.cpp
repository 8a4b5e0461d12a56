/*
 * Exercises the sound manager that sits on an enemy, reading back what reaches the audio engine.
 * Cues arrive by name and post an event on the enemy's object at once. Speed and chase distance
 * are written on a timer instead, so those tests step frames and watch the global parameter. They
 * put the marker -1 into it, and any other value found later means that a write took place.
 */
#include "character_sound_fixture.h"
#include "enemies/base_enemy.h"
#include "enemies/enemy.h"
#include "enemies/enemy_sounds.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/reflection/type_registry.h"
#include "sound/enemy_sound_manager.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Enemies::Enemy;
using Sound::EnemySoundManager;

namespace
{

/// Every cue with its event set.
void SetAllEvents(EnemySoundManager& m)
{
    m.spotEvent = CharacterSoundFixture::Event("Spot");
    m.holdEvent = CharacterSoundFixture::Event("Hold");
    m.onsetEvent = CharacterSoundFixture::Event("Onset");
    m.attackingPlayerEvent = CharacterSoundFixture::Event("Attack");
    m.pushedDownEvent = CharacterSoundFixture::Event("PushedDown");
    m.gettingUpEvent = CharacterSoundFixture::Event("GetUp");
    m.heardEvent = CharacterSoundFixture::Event("Heard");
}

/// Game times at which the speed parameter was written during `seconds` of frames: after each frame a write shows as
/// a value other than the marker -1, which is then put back.
std::vector<float> SpeedWrites(CharacterSoundFixture& f, float seconds, std::vector<float>* values = nullptr)
{
    std::vector<float> times;
    // Counts in frames of 0.02 s. Adding 0.5 rounds to the nearest frame, so 2.5 s gives 125 even
    // if the float quotient falls just short of it.
    const int frames = static_cast<int>(seconds / 0.02f + 0.5f);
    for (int i = 0; i < frames; ++i)
    {
        f.w.StepFrames(1);
        const float v = f.Global("EnemySpeed");
        // The project gives this parameter -1 as both minimum and default, so the marker lies
        // within its range and already holds before the first frame.
        if (v != -1)
        {
            times.push_back(f.w.time().time());
            if (values != nullptr)
            {
                // Filled together with the times, so the same index in both lists means the same
                // write.
                values->push_back(v);
            }
            f.audio().SetRTPCValue("EnemySpeed", -1);
        }
    }
    return times;
}

/// An object with an `Enemy` (without its settings it stays inert) and a sound manager feeding the speed.
EnemySoundManager& InertEnemyWithSounds(CharacterSoundFixture& f, bool useGlobalRtpcs = false)
{
    GameObject& g = f.w.Create("Guard");
    // Switched on only when the enemy, the manager and its settings are in place, so the manager
    // wakes with an enemy beside it and a parameter to write to.
    g.SetActive(false);
    g.AddComponent<Enemy>();
    auto& m = g.AddComponent<EnemySoundManager>();
    m.useRtpc = true;
    // Chooses between the two ways of addressing the parameter, by name when false and by
    // reference when true.
    m.useGlobalRtpcs = useGlobalRtpcs;
    m.speedRTPC = CharacterSoundFixture::Parameter("EnemySpeed");
    g.SetActive(true);
    return m;
}

} // namespace

TEST(EnemySoundCues, EachCueSoundsOnTheEnemyOnlyWhileItsSwitchIsOnAndTheAttackAlways)
{
    using Flag = bool EnemySoundManager::*;
    using EventField = AudioEventRef EnemySoundManager::*;

    struct Case
    {
        const char* cue;
        // Null for the attack, which has no switch; the loops below test for it before they
        // compare.
        Flag flag;
        EventField event;
        const char* posted;
    };

    const Case cases[] = {
        {"Spotted", &EnemySoundManager::useSpot, &EnemySoundManager::spotEvent, "Spot@Guard"},
        {"Hold", &EnemySoundManager::useHold, &EnemySoundManager::holdEvent, "Hold@Guard"},
        {"Onset", &EnemySoundManager::useOnset, &EnemySoundManager::onsetEvent, "Onset@Guard"},
        {"PushedDown", &EnemySoundManager::usePushedDown, &EnemySoundManager::pushedDownEvent, "PushedDown@Guard"},
        {"GettingUp", &EnemySoundManager::useGettingUp, &EnemySoundManager::gettingUpEvent, "GetUp@Guard"},
        {"Heard", &EnemySoundManager::useHeard, &EnemySoundManager::heardEvent, "Heard@Guard"},
        {"AttackPlayer", nullptr, &EnemySoundManager::attackingPlayerEvent, "Attack@Guard"},
    };
    // The six switches of the cues. The attack is missing here because there is nothing to turn
    // off for it.
    const Flag flags[] = {&EnemySoundManager::useSpot,      &EnemySoundManager::useHold,
                          &EnemySoundManager::useOnset,     &EnemySoundManager::usePushedDown,
                          &EnemySoundManager::useGettingUp, &EnemySoundManager::useHeard};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cue);
        CharacterSoundFixture f;
        // No Enemy is added to the object: the cues sound without one, unlike the speed, which
        // needs it.
        auto& m = f.w.CreateWith<EnemySoundManager>("Guard");
        SetAllEvents(m);
        // The enemies hand their cues over by name.
        Enemies::SoundCue(&m, c.cue);
        EXPECT_EQ(f.Posts(), std::vector<std::string>{c.posted}) << "every switch is on by default";

        // Its own switch off and the others on is silent; the attack has none and sounds with all of them off.
        for (Flag flag : flags)
        {
            // For "Spotted" this turns useSpot off and the other five on. For the attack the null
            // test is false every time, so all six go off.
            m.*flag = c.flag != nullptr && flag != c.flag;
        }
        Enemies::SoundCue(&m, c.cue);
        // Posts add up over the row: the attack has now sounded twice, any other cue only in the
        // first round.
        EXPECT_EQ(f.PostCount(), c.flag == nullptr ? 2 : 1);

        // Every switch on, its own event missing: silent.
        for (Flag flag : flags)
        {
            m.*flag = true;
        }
        // Member access binds tighter than the pointer-to-member operator, so this empties the
        // field of the manager that c.event points to.
        m.*c.event = {};
        Enemies::SoundCue(&m, c.cue);
        // The same numbers as before the call, since a missing event adds no post, not even for
        // the attack.
        EXPECT_EQ(f.PostCount(), c.flag == nullptr ? 2 : 1);
    }
}

TEST(EnemySoundSpeed, TheSpeedIsWrittenAtThreeTenthsOfASecondAndThenEverySevenTenths)
{
    CharacterSoundFixture f;
    InertEnemyWithSounds(f);
    const std::vector<float> times = SpeedWrites(f, 2.5f);
    // The first write comes after 0.3 s and the others 0.7 s apart; a fifth would be due at 3.1 s,
    // beyond the 2.5 s watched.
    const std::vector<float> expected = {0.3f, 1.0f, 1.7f, 2.4f};
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        // The due times are whole frames (0.3 s is 15, 1.7 s is 85) and 0.011 is less than one
        // frame, so a write that comes a frame early or late fails.
        EXPECT_NEAR(times[i], expected[i], 0.011f) << "write " << i;
    }
}

TEST(EnemySoundSpeed, BothWaysOfAddressingTheParameterWriteItsGlobalValue)
{
    for (bool byReference : {false, true})
    {
        SCOPED_TRACE(byReference ? "by reference" : "by name");
        CharacterSoundFixture f;
        EnemySoundManager& m = InertEnemyWithSounds(f, byReference);
        // Just past the first write at 0.3 s. The parameter's default is -1, so the 0 below shows
        // that it was written.
        f.w.StepSeconds(0.32f);
        EXPECT_EQ(f.Global("EnemySpeed"), 0) << "an inert enemy stands still";
        // Sets a value on the object alone. The write due at 1.0 s falls within the next 0.7 s,
        // which end at 1.02 s; had it gone to the object, this 5 would be gone.
        f.audio().SetRTPCValue("EnemySpeed", 5, &m.gameObject());
        f.w.StepSeconds(0.7f);
        EXPECT_EQ(f.Global("EnemySpeed"), 0);
        EXPECT_EQ(f.audio().GetRTPCValue("EnemySpeed", &m.gameObject()), 5) << "the object's own value is left";
    }
}

TEST(EnemySoundSpeed, NothingIsWrittenWithoutAPatrollingEnemyTheSwitchOrTheParameter)
{
    struct Case
    {
        bool withEnemy;
        bool useRtpc;
        bool withParameter;
        const char* name;
    };

    // Each row takes away one of the three conditions and keeps the other two, so each is shown to
    // be needed by itself.
    const Case cases[] = {
        {false, true, true, "the big enemy has no patrolling enemy: no timer"},
        {true, false, true, "useRtpc off"},
        {true, true, false, "no parameter"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CharacterSoundFixture f;
        GameObject& g = f.w.Create("BigSis");
        g.SetActive(false);
        if (c.withEnemy)
        {
            g.AddComponent<Enemy>();
        }
        auto& m = g.AddComponent<EnemySoundManager>();
        m.useRtpc = c.useRtpc;
        if (c.withParameter)
        {
            m.speedRTPC = CharacterSoundFixture::Parameter("EnemySpeed");
        }
        g.SetActive(true);
        EXPECT_EQ(m.thisEnemy() != nullptr, c.withEnemy);
        // Two seconds would hold the writes at 0.3, 1.0 and 1.7 s if the timer ran and had
        // something to write.
        EXPECT_TRUE(SpeedWrites(f, 2).empty());
    }
}

TEST(EnemySoundSpeed, APatrollingEnemyFeedsTheSpeedItLastMeasured)
{
    CharacterSoundFixture f;
    GameObject& floor = f.w.Create("Floor");
    // The box is 1 high, so its upper face lies at y = 0, where the guard and the waypoints are.
    floor.transform().SetPosition({0, -0.5f, 0});
    auto& box = floor.AddComponent<BoxCollider>();
    box.size = {40, 1, 40};
    box.walkable = true;
    GameObject& player = f.w.Create("Player");
    player.tag = "Player";
    player.transform().SetPosition({15, 0, 15});

    auto& kind = f.w.Asset<Enemies::BaseEnemy>("SoundTestKind");
    kind.walkSpeed = 2;
    kind.walkTurnSpeed = 1;
    kind.runSpeed = 3;
    kind.runTurnSpeed = 1;
    // Short ramps and the agent's high acceleration bring the guard up to speed well within the
    // 1.8 s watched.
    kind.AccelerationTime = 0.1f;
    kind.DeAccelerationTime = 0.1f;
    GameObject& g = f.w.Create("Guard");
    g.SetActive(false);
    g.tag = "Enemy";
    g.layer = Layers::NameToLayer("Enemies");
    auto& agent = g.AddComponent<NavMeshAgent>();
    agent.acceleration = 50;
    agent.updateRotation = false;
    auto& enemy = g.AddComponent<Enemy>();
    enemy.thisEnemy = &kind;
    // At a walk speed of 2 the guard covers at most 3.6 units in 1.8 s. Both waypoints are 10
    // away, so it is still on its way at the last write.
    for (Vector3 p : {Vector3{0, 0, 10}, Vector3{0, 0, -10}})
    {
        GameObject& wp = f.w.Create("WayPoint");
        wp.transform().SetPosition(p);
        enemy.wayPoints.emplace_back(&wp);
    }
    auto& m = g.AddComponent<EnemySoundManager>();
    m.useRtpc = true;
    m.speedRTPC = CharacterSoundFixture::Parameter("EnemySpeed");
    // Has to come after the floor exists and before the guard is switched on, so that its agent
    // finds a mesh to stand on.
    ASSERT_TRUE(NavMesh::Rebuild());
    g.SetActive(true);

    std::vector<float> values;
    const std::vector<float> times = SpeedWrites(f, 1.8f, &values);
    // The writes at 0.3, 1.0 and 1.7 s; the indices used below depend on there being three.
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(values[0], 0) << "before the enemy's first measure";
    EXPECT_GT(values[2], 1) << "walking";
    // Exact equality works because the manager passes on the enemy's stored speed; a measurement
    // of its own could differ in the last digits.
    EXPECT_EQ(values[2], enemy.GetSpeed());
}

TEST(EnemySoundChase, EveryManagerWritesHowNearTheNearestAggressiveEnemyIsToThePlayer)
{
    CharacterSoundFixture f;
    GameObject& player = f.w.Create("Player");
    player.tag = "Player";
    player.transform().SetPosition({0, 0, 0});
    std::vector<EnemySoundManager*> managers;
    // With the player at the origin, x is also the distance: 12 for the first guard, 4 for the
    // second.
    for (float x : {12.0f, 4.0f})
    {
        EnemySoundManager& m = InertEnemyWithSounds(f);
        m.gameObject().transform().SetPosition({x, 0, 0});
        m.chaseDistanceRTPC = CharacterSoundFixture::Parameter("ChaseDistance");
        managers.push_back(&m);
    }
    Enemy& far = *managers[0]->GetComponent<Enemy>();
    Enemy& near = *managers[1]->GetComponent<Enemy>();

    struct Step
    {
        bool farAggro;
        bool nearAggro;
        float distance;
        const char* name;
    };

    const Step steps[] = {
        {false, false, EnemySoundManager::noChaseDistance, "nobody chases"},
        {true, false, 12, "only the far one"},
        {true, true, 4, "both: the nearer counts"},
        {false, false, EnemySoundManager::noChaseDistance, "the chase is over"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        far.SetAggro(s.farAggro);
        near.SetAggro(s.nearAggro);
        // Put back before each step, so a value left from the previous step cannot pass for a new
        // one.
        f.audio().SetRTPCValue("ChaseDistance", -1);
        // One full interval of the timer, so a write falls into each step wherever the timer
        // stands when the step begins.
        f.w.StepSeconds(0.7f);
        // Both managers write the same global value, so each has to look at all aggressive
        // enemies. If each wrote only its own distance, the third step would end in 12 or 4
        // depending on which wrote last.
        EXPECT_FLOAT_EQ(f.Global("ChaseDistance"), s.distance);
    }
}

} // namespace Wistmoor::Testing
