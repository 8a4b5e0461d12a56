/*
 * Checks when pushing a crate along its track is accepted and which way it then goes. Each case
 * builds a new fixture, places the player, creates the crate with its settings applied before it
 * becomes active, calls Interact and reads the crate's speed along z one frame later. The toggle
 * state tells whether the action went through and the speed whether the crate moved; the two are
 * checked separately because an accepted action can leave the crate standing.
 */
#include "interaction_fixture.h"

#include <cmath>

namespace Wistmoor::Testing
{

namespace
{

using Interaction::Interactable;
using Platform::LogType;
using Platform::Vector3;

/// Where the player stands: `degrees` away from the direction of way point 0 (-z), 1.5 units from the crate.
Vector3 AtAngle(float degrees)
{
    // 0 degrees gives (0, 0.5, -1.5), 90 gives (1.5, 0.5, 0) and 180 gives (0, 0.5, 1.5), all at
    // the height of the crate's centre.
    const float r = degrees * 3.14159265f / 180.0f;
    return {1.5f * std::sin(r), 0.5f, -1.5f * std::cos(r)};
}

/// +1 when the crate moves toward way point 1 (+z), -1 toward way point 0, 0 when it stays.
int Moved(float velocityZ)
{
    // Speeds up to 1 either way count as staying, so slight settling on the floor is not taken for
    // a push.
    return velocityZ > 1 ? 1 : velocityZ < -1 ? -1 : 0;
}

TEST(InteractablePush, ThePushGoesTowardTheEndAwayFromThePlayer)
{
    struct Case
    {
        Vector3 player;
        bool conditions;
        int expected;
        const char* name;
    };

    for (const Case& c :
         {Case{{0, 0.5f, -1.5f}, false, 1, "way-point-0 side"}, Case{{0, 0.5f, 1.5f}, false, -1, "way-point-1 side"},
          Case{{0, 0.5f, -1.5f}, true, 1, "way-point-0 side, with conditions"},
          Case{{0, 0.5f, 1.5f}, true, -1, "way-point-1 side, with conditions"}})
    {
        SCOPED_TRACE(c.name);
        InteractionFixture f;
        f.PlacePlayer(c.player);
        Interactable& crate = f.Crate([&](Interactable& i) { i.interactConditions = c.conditions; });
        crate.Interact();
        EXPECT_EQ(Moved(f.CrateVelocityZ(crate)), c.expected);
        EXPECT_TRUE(crate.toggleState);
    }
}

TEST(InteractablePush, WithoutConditionsOnlyADegreeEitherSideOfThePerpendicularIsRefused)
{
    struct Case
    {
        float degrees;
        int expected;
    };

    // The refused band lies around 90 degrees, where neither end is clearly away from the player:
    // 89.5 and 90.5 fail, while 88.5 and 91.5 already push, in opposite directions.
    for (const Case& c : {Case{0, 1}, Case{88.5f, 1}, Case{89.5f, 0}, Case{90.5f, 0}, Case{91.5f, -1}, Case{180, -1}})
    {
        SCOPED_TRACE(c.degrees);
        InteractionFixture f;
        f.PlacePlayer(AtAngle(c.degrees));
        Interactable& crate = f.Crate();
        crate.Interact();
        EXPECT_EQ(Moved(f.CrateVelocityZ(crate)), c.expected);
        EXPECT_EQ(crate.toggleState, c.expected != 0);
    }
}

TEST(InteractablePush, ConditionsNeedThePlayerNearerThanMinDistanceAndInsideTheCone)
{
    struct Case
    {
        Vector3 player;
        int expected;
        const char* name;
    };

    // The distance test is strict: 2 is refused and 1.99 accepted. A 90 degree cone leaves 45 on
    // each side of the track, so 44 passes and 46 fails, and 136 is 44 off the opposite end. The
    // angled cases stand 1.5 units away, so distance does not decide them.
    for (const Case& c :
         {Case{{0, 0.5f, -2}, 0, "exactly at minDistance"}, Case{{0, 0.5f, -1.99f}, 1, "just inside minDistance"},
          Case{AtAngle(44), 1, "44 degrees off the track in a 90 degree cone"},
          Case{AtAngle(46), 0, "46 degrees off the track"}, Case{AtAngle(136), -1, "44 degrees off the other end"}})
    {
        SCOPED_TRACE(c.name);
        InteractionFixture f;
        f.PlacePlayer(c.player);
        Interactable& crate = f.Crate([](Interactable& i) { i.interactConditions = true; });
        // Before any physics step, so that the crate has not settled away from the exact distance.
        crate.Interact();
        // CrateVelocityZ steps a frame, so it has to come after Interact.
        EXPECT_EQ(Moved(f.CrateVelocityZ(crate)), c.expected);
        EXPECT_EQ(crate.toggleState, c.expected != 0);
    }
}

TEST(InteractablePush, SharedSettingsReplaceTheDistanceAndAngleOnCreation)
{
    InteractionFixture f;
    auto& reach = f.w.Asset<FloatVariable>("PushReach");
    auto& cone = f.w.Asset<FloatVariable>("PushCone");
    // Both values must be in place before the crate is built, since they are taken over while it
    // is created; the checks below run without a single frame in between.
    reach.value = 3;
    cone.value = 20;
    Interactable& crate = f.Crate(
        [&](Interactable& i)
        {
            i.interactionDistance = &reach;
            i.interactionAngle = &cone;
        });
    EXPECT_EQ(crate.minDistance, 3);
    EXPECT_EQ(crate.angle, 20);
}

TEST(InteractablePush, TheObstructionCheckNeedsItsRayToMeetAColliderOutsideTheEnemiesLayer)
{
    struct Case
    {
        const char* playerLayer;
        int expected;
    };

    // With conditions on, the push needs the ray to hit the player. On the Enemies layer the same
    // capsule does not count, nothing else is met, and the push is refused.
    for (const Case& c : {Case{"Player", 1}, Case{"Enemies", 0}})
    {
        SCOPED_TRACE(c.playerLayer);
        InteractionFixture f;
        f.PlacePlayer({0, 0.5f, -1.5f});
        f.player->layer = Platform::Layers::NameToLayer(c.playerLayer);
        // The ray leaves one unit above the crate's origin; the capsule reaches from 0.5 to 2.5 there.
        f.player->GetComponent<Platform::CapsuleCollider>()->center = {0, 1, 0};
        Interactable& crate = f.Crate(
            [](Interactable& i)
            {
                i.interactConditions = true;
                i.checkForObstructions = true;
            });
        f.w.StepFrames(1);
        // Undoes any settling from the frame just stepped, so the push starts at rest from the
        // known position.
        crate.GetComponent<Platform::Rigidbody>()->SetVelocity({0, 0, 0});
        crate.transform().SetPosition({0, 0.5f, 0});
        crate.Interact();
        EXPECT_EQ(Moved(f.CrateVelocityZ(crate)), c.expected);
    }
}

TEST(InteractablePush, AnObjectWithoutAUsableTrackIsReportedAndLeftAlone)
{
    struct Case
    {
        int wayPoints;
        bool objectPush;
        LogType level;
        const char* message;
    };

    for (const Case& c :
         {Case{3, true, LogType::Log,
               "Interaction Push Error: Please attach to waypoints using the 'Add Waypoint' button on Crate"},
          Case{1, true, LogType::Error, "Interaction Push Error: Crate needs two way points"},
          Case{0, true, LogType::Error, "Interaction Push Error: Crate needs two way points"},
          Case{2, false, LogType::Error, "Interaction Push Error: Crate is pushable but has no ObjectPush"}})
    {
        // Two cases share the same message, so the way point count is added to tell them apart in
        // a failure.
        SCOPED_TRACE(c.message + std::to_string(c.wayPoints));
        InteractionFixture f;
        f.PlacePlayer({0, 0.5f, -1.5f});
        // A negative count makes the fixture leave out the ObjectPush, so the last case never uses
        // its count of 2.
        Interactable& crate = f.Crate({}, c.objectPush ? c.wayPoints : -1);
        crate.Interact();
        EXPECT_EQ(f.w.CountLog(c.level, c.message), 1);
        EXPECT_EQ(Moved(f.CrateVelocityZ(crate)), 0);
        EXPECT_FALSE(crate.toggleState);
    }
}

TEST(ObjectPush, StopsBeingPushableTowardAnEndWithinAUnitOfIt)
{
    InteractionFixture f;
    f.PlacePlayer({0, 0.5f, 1.5f});
    Interactable& crate = f.Crate();
    auto& push = *crate.GetComponent<Interaction::ObjectPush>();
    EXPECT_EQ(crate.GetComponent<Platform::Rigidbody>()->mass, 100);
    // The player at z = 1.5 pushes toward this end. Moving it to 0.9 from the crate puts it inside
    // the one-unit limit.
    push.wayPoints[0]->transform().SetPosition({0, 0.5f, -0.9f});
    crate.Interact();
    EXPECT_EQ(Moved(f.CrateVelocityZ(crate)), 0);
    // The rest of the action still runs.
    EXPECT_TRUE(crate.toggleState);
}

TEST(ObjectPush, TheSamePushTwiceEndsInTheSamePlace)
{
    auto run = []
    {
        InteractionFixture f;
        f.PlacePlayer({0.3f, 0.5f, -1.5f});
        Interactable& crate = f.Crate();
        crate.Interact();
        f.w.StepSeconds(2);
        const Vector3 p = crate.transform().position();
        // Makes sure the crate really travelled; two crates that never moved would also compare
        // equal.
        EXPECT_GT(p.z, 1);
        return p;
    };
    const Vector3 first = run();
    const Vector3 second = run();
    // Compared exactly, without a tolerance, because the same steps have to give the same bits.
    EXPECT_EQ(first.x, second.x);
    EXPECT_EQ(first.y, second.y);
    EXPECT_EQ(first.z, second.z);
}

} // namespace

} // namespace Wistmoor::Testing
