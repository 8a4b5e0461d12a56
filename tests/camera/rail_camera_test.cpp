/*
 * Checks the camera that rides along a rail beside the player: where it starts, which section of
 * the rail its marker is in, when it stops at an end, and where it looks. The fixture supplies a
 * rail with way points at x 10, 15, 20 and 25, a player and a marker that the tests move on their
 * own. Start positions are set before Begin, and later moves take effect as frames are stepped.
 * The camera approaches its goal smoothly, so tests of a resting place run many frames and allow a
 * small tolerance.
 */
#include "rail_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(RailCamera, StartsAtThePlayersXInsideTheTrackAndAtTheMarkersXOutside)
{
    // Both end points count as inside the track, so a player exactly on one sets the camera's x,
    // while half a unit further out the marker's x takes over.
    struct Case
    {
        float playerX;
        float cameraX;
        const char* name;
    };

    // The marker stands at x 15 for every case.
    const Case cases[] = {
        {RailFixture::first, RailFixture::first, "exactly at the first way point"},
        {20, 20, "inside"},
        {RailFixture::last, RailFixture::last, "exactly at the last way point"},
        {RailFixture::first - 0.5f, 15, "before the track"},
        {RailFixture::last + 0.5f, 15, "beyond the track"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RailFixture f;
        f.player.transform().SetPosition({c.playerX, 0, 2});
        f.Begin();
        // The player stands 2 high-and-deep units from the rail line: sqrt(2² + 8²) × 0.5 above the marker.
        const float rise = std::sqrt(4.0f + 64.0f) * 0.5f;
        EXPECT_NEAR(f.cameraPosition().x, c.cameraX, 1e-5f);
        // The square root of 68 is about 8.246, so the rise is about 4.123 and the camera starts
        // near height 6.123.
        EXPECT_NEAR(f.cameraPosition().y, 2 + rise, 1e-4f);
        EXPECT_NEAR(f.cameraPosition().z, -6, 1e-5f);
        // A player outside the track at the start does not yet put the camera in its end-of-rail
        // state.
        EXPECT_FALSE(f.rig->_endOfRail);
    }
}

TEST(RailCamera, TheMarkerFindsItsSectionAndKeepsItOnAnInteriorWayPoint)
{
    struct Case
    {
        float markerX;
        int previous;
        int next;
        const char* name;
    };

    // World way points at 10, 15, 20, 25. Each case starts from the state the one before left.
    const Case cases[] = {
        {12, 0, 1, "inside the first section"},
        {15, 0, 1, "on an interior way point, coming from the left"},
        {17, 1, 2, "inside the second section"},
        {21, 2, 3, "inside the third section"},
        {20, 2, 3, "on an interior way point, coming from the right"},
        {10, 0, 1, "on the first way point"},
        {25, 2, 3, "on the last way point"},
        {5, 0, 1, "before the track: the first section"},
        {40, 2, 3, "beyond the track: the last section"},
    };
    // All rows share one fixture, so their order is part of the test. The marker at 15 keeps
    // section 0 because it came from 12, and at 20 it keeps section 2 because it came from 21.
    RailFixture f;
    f.Begin();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f.PlaceMarker(c.markerX);
        f.w.StepFrames(1);
        EXPECT_EQ(f.rig->previousTrackIndex, c.previous);
        EXPECT_EQ(f.rig->nextTrackIndex, c.next);
    }
}

TEST(RailCamera, StopsFollowingPastAnEndOfTheRailAndFollowsAgainWhenThePlayerIsBack)
{
    RailFixture f;
    f.Begin();
    f.PlaceMarker(RailFixture::last);
    f.PlacePlayer(RailFixture::last + 5);
    // A hundred frames give the smoothed camera time to pass the last way point, which is what
    // sets the flag; it therefore comes to rest a little beyond the end.
    f.w.StepFrames(100);
    EXPECT_TRUE(f.rig->_endOfRail);
    const float stoppedX = f.cameraPosition().x;
    EXPECT_GT(stoppedX, RailFixture::last);

    f.w.StepFrames(50);
    EXPECT_NEAR(f.cameraPosition().x, stoppedX, 0.05f) << "at the end of the rail it no longer follows sideways";

    f.PlacePlayer(20);
    f.w.StepFrames(1);
    EXPECT_FALSE(f.rig->_endOfRail) << "the player back inside the track resumes following, though the camera rests";
    f.w.StepFrames(150);
    // Following has really resumed, not just the flag: the camera comes back to the player's x.
    EXPECT_NEAR(f.cameraPosition().x, 20, 0.05f);

    // The same on the other end.
    f.PlaceMarker(RailFixture::first);
    f.PlacePlayer(RailFixture::first - 5);
    f.w.StepFrames(100);
    EXPECT_TRUE(f.rig->_endOfRail);
    EXPECT_LT(f.cameraPosition().x, RailFixture::first);
}

TEST(RailCamera, ASmoothedPositionWithinTheThresholdMovesNothingAndKeepsTheRailState)
{
    RailFixture f;
    // Placed before Begin so that the camera starts on the last way point itself, with no
    // smoothing left to finish.
    f.PlacePlayer(RailFixture::last);
    f.Begin();
    // The camera starts exactly where it wants to be.
    const Vector3 settled = f.cameraPosition();
    ASSERT_EQ(settled.x, RailFixture::last);

    // A nudge past the last way point: the smoothed position leaves the track by less than the threshold.
    f.PlacePlayer(RailFixture::last + 0.02f);
    f.w.StepFrames(1);
    // The smoothed position is already past the end, so a camera that applied it would leave the
    // track and raise the flag. The step is below the threshold, so both stay as they were.
    EXPECT_GT(f.rig->_currentPosition.x, RailFixture::last);
    EXPECT_EQ(f.cameraPosition(), settled) << "the camera did not move";
    EXPECT_FALSE(f.rig->_endOfRail) << "and its rail state did not change";
}

TEST(RailCamera, TheLookPositionWeighsTheTargetWithEveryFocusObjectInRange)
{
    // The expected point is a weighted average in which the look target has weight 1 and an object
    // has weight 1 at the centre and 0 at the edge of the range. One object at the centre gives (4
    // + 0) / 2 = 2, two give 4 / 3.
    struct Case
    {
        std::vector<Vector3> objects;
        Vector3 expected;
        const char* name;
    };

    // Centre at the origin, range 2, look target at (4, 0, 0).
    const Case cases[] = {
        {{}, {4, 0, 0}, "no focus objects"},
        {{{0, 0, 0}}, {2, 0, 0}, "one at the centre pulls halfway"},
        {{{0, 0, 2}}, {4, 0, 0}, "one at the edge weighs nothing"},
        {{{0, 3, 0}}, {4, 0, 0}, "one out of range"},
        {{{0, 0, 0}, {0, 0, 0}}, {4.0f / 3, 0, 0}, "two at the centre"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        std::vector<Ref<GameObject>> objects;
        for (Vector3 p : c.objects)
        {
            GameObject& g = w.Create("Focus");
            g.transform().SetPosition(p);
            objects.emplace_back(&g);
        }
        // The calculation is static and takes the centre, the target, the range and the objects
        // directly, so no camera or rail is needed to test it.
        Vector3 result = CameraMovement::CalculateLookPosition({0, 0, 0}, {4, 0, 0}, 2, objects);
        EXPECT_EQ(result, c.expected) << result;
    }
}

TEST(RailCamera, TurnsTowardTheLookTargetPulledByFocusObjectsFoundByTag)
{
    RailFixture f;
    GameObject& lantern = f.w.Create("Lantern");
    lantern.tag = "Focus";
    lantern.transform().SetPosition({15, 0, 0});
    // The tags have to be set before Begin, since the list of focus objects is already expected to
    // be filled right after it.
    f.rig->tagsToFocus = {"Focus"};
    // The player has no speed, so the look target is simply the player's position plus this offset
    // of 4 in z.
    f.look->offsetTrack.assign(4, CameraOffset({0, 0, 4}, {0, 0, 0}, 0));
    f.Begin();
    ASSERT_EQ(f.rig->focusObjects.size(), 1u);
    f.w.StepFrames(200);
    // The player stands still at the lantern, the look target 4 units beyond: the gaze goes halfway.
    ASSERT_EQ(f.look->camTarget, Vector3(15, 0, 4));
    // The lantern is at the centre and weighs as much as the target, so z is (4 + 0) / 2 = 2.
    const Vector3 expected(15, 0, 2);
    EXPECT_EQ(f.rig->_lookPosition, expected);
    const Vector3 toLook = (expected - f.cameraPosition()).normalized();
    // The look position is exact, but the camera turns toward it gradually, so after 200 frames
    // its direction is checked to within half a degree.
    EXPECT_NEAR(Vector3::Angle(f.cameraObject.transform().forward(), toLook), 0, 0.5f);
}

} // namespace Wistmoor::Testing
