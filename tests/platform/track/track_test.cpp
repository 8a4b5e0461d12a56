/*
 * Checks curve evaluation on a Track, the search for the closest position, the cart that uses both
 * to stay beside an object, and the choice of the live VirtualCamera. Positions along a track are
 * counted in way points, so 0.75 lies three quarters of the way from the first to the second.
 * Curve points can be asked for in the track's own space or in world space.
 */
#include "platform/track/track.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(Track, TheCurvePassesThroughEachWayPointInTheTrackObjectsSpace)
{
    TestWorld w;
    Track& track = w.CreateWith<Track>("Rail");
    track.transform().SetPosition({5, 1, 0});
    track.wayPoints = {{0, 0, 0}, {4, 0, 0}, {8, 0, 2}};
    for (int i = 0; i < 3; ++i)
    {
        Vector3 p = track.EvaluatePosition(static_cast<float>(i));
        // The way points are local, so the object's offset is added: the second one, (4, 0, 0), is
        // expected at (9, 1, 0).
        EXPECT_NEAR((p - (track.wayPoints[static_cast<std::size_t>(i)] + Vector3(5, 1, 0))).magnitude(), 0, 1e-4);
    }
    EXPECT_NEAR(track.EvaluateLocalPosition(0.5f).x, 2, 1e-4) << "a straight stretch stays straight";
    // Positions outside 0 to 2 are clamped to the ends; the curve neither wraps round nor runs on.
    EXPECT_EQ(track.EvaluatePosition(-3), track.EvaluatePosition(0));
    EXPECT_EQ(track.EvaluatePosition(9), track.EvaluatePosition(2));
    EXPECT_NEAR(track.EvaluateTangent(0.5f).x, 1, 1e-2);
}

TEST(Track, TheClosestPositionIsFoundAlongTheCurveAndClampedToItsEnds)
{
    struct Case
    {
        Vector3 point;
        float position;
        const char* name;
    };

    const Case cases[] = {
        {{3, 5, 0}, 0.75f, "above the first stretch"},
        {{-20, 0, 0}, 0, "before the start"},
        {{40, 0, 0}, 2, "past the end"},
        {{8, 0, -1}, 2, "beside the last way point"},
    };
    TestWorld w;
    Track& track = w.CreateWith<Track>("Rail");
    track.wayPoints = {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(track.FindClosestPosition(c.point), c.position, 1e-3);
    }
}

TEST(TrackCart, TheCartKeepsItsObjectOnTheTrackNearestToWhatItFollows)
{
    TestWorld w;
    Track& track = w.CreateWith<Track>("Rail");
    track.transform().SetPosition({0, 2, -5});
    track.wayPoints = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    GameObject& player = w.Create("Player");
    TrackCart& cart = w.CreateWith<TrackCart>("RailMarker");
    cart.track = &track;
    cart.follow = &player.transform();
    for (float x : {-4.0f, 3.0f, 12.5f, 19.0f, 31.0f})
    {
        SCOPED_TRACE(x);
        player.transform().SetPosition({x, 0, 3});
        w.StepFrames(1);
        // The rail spans 20 units from x = 0, so -4 is held at 0 and 31 at 20, while 12.5 is
        // matched exactly.
        float expected = std::clamp(x, 0.0f, 20.0f);
        EXPECT_NEAR(cart.transform().position().x, expected, 1e-2);
        // Height and depth come from the rail at (0, 2, -5); the player's z of 3 must not pull the
        // cart off it.
        EXPECT_NEAR(cart.transform().position().y, 2, 1e-4);
        EXPECT_NEAR(cart.transform().position().z, -5, 1e-4);
        EXPECT_GE(cart.position, 0);
        EXPECT_LE(cart.position, 2);
    }
}

TEST(VirtualCamera, TheActiveCameraWithTheHighestPriorityIsLive)
{
    TestWorld w;
    VirtualCamera& low = w.CreateWith<VirtualCamera>("Low");
    VirtualCamera& high = w.CreateWith<VirtualCamera>("High");
    high.priority = 20;
    EXPECT_EQ(VirtualCamera::Live(w.scene()), &high);
    // An inactive camera no longer competes, whatever its priority.
    high.gameObject().SetActive(false);
    EXPECT_EQ(VirtualCamera::Live(w.scene()), &low);
    GameObject& target = w.Create("Target");
    target.transform().SetPosition({0, 0, 10});
    low.lookAt = &target.transform();
    w.StepFrames(1);
    EXPECT_NEAR(low.transform().forward().z, 1, 1e-4);
}

} // namespace Wistmoor::Testing
