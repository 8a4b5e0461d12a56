/*
 * Checks how the camera's look script turns the marker's place on the rail into a look offset, a
 * position offset and a field of view, and how it aims ahead of a moving player. The offset array
 * runs parallel to the rail's way points, one entry for each, and the script blends the two
 * entries around the marker. Each test prepares the fixture first, calls Begin to start the
 * scripts, then steps frames and reads the script's fields. The last test takes one part away at a
 * time and counts the errors that follow.
 */
#include "rail_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(CameraLook, TheOffsetArrayIsFittedToTheWayPointCountKeepingEntriesByIndex)
{
    struct Case
    {
        int entries;
        const char* name;
    };

    for (const Case c : {Case{6, "too many: cut from the end"}, Case{2, "too few: zero entries added"},
                         Case{4, "already fitted"}, Case{0, "none at all"}})
    {
        SCOPED_TRACE(c.name);
        RailFixture f;
        for (int i = 0; i < c.entries; ++i)
        {
            // Entry i carries the value i + 1 in all three of its parts, so a shifted or swapped
            // entry shows up as a wrong number.
            const float v = static_cast<float>(i + 1);
            f.look->offsetTrack.emplace_back(Vector3(v, 0, 0), Vector3(0, v, 0), v);
        }
        f.Begin();
        // The rail has four way points. Six entries are cut to 1, 2, 3, 4, and two are filled up
        // to 1, 2, 0, 0.
        ASSERT_EQ(f.look->offsetTrack.size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            const float v = i < c.entries ? static_cast<float>(i + 1) : 0.0f;
            EXPECT_EQ(f.look->offsetTrack[static_cast<std::size_t>(i)].GetLook(), Vector3(v, 0, 0)) << i;
            EXPECT_EQ(f.look->offsetTrack[static_cast<std::size_t>(i)].GetPos(), Vector3(0, v, 0)) << i;
            EXPECT_EQ(f.look->offsetTrack[static_cast<std::size_t>(i)].GetFOV(), v) << i;
        }
    }
}

TEST(CameraLook, HalfwayAlongASectionTheOffsetsAndTheFieldOfViewAreTheAverages)
{
    RailFixture f;
    // Set before Begin, because the script remembers the field of view it starts with and adds the
    // track's values to that.
    f.camera->fieldOfView = 50;
    f.look->offsetTrack = {CameraOffset(), CameraOffset({0, 2, 0}, {0, 0, -2}, 10),
                           CameraOffset({0, 4, 2}, {0, 1, -4}, 20), CameraOffset()};
    f.Begin();
    // The way points stand at x 10, 15, 20 and 25, so 17.5 is halfway between the second and the
    // third. The blend of entries 1 and 2 gives a look height of (2 + 4) / 2 = 3 and a field of
    // view change of (10 + 20) / 2 = 15.
    f.PlaceMarker(17.5f);
    f.w.StepFrames(1);
    ASSERT_EQ(f.rig->previousTrackIndex, 1);
    EXPECT_FLOAT_EQ(f.look->_offsetTrackLerpValue, 0.5f);
    EXPECT_EQ(f.look->_camLookOffset, Vector3(0, 3, 1));
    EXPECT_EQ(f.look->camPosOffset, Vector3(0, 0.5f, -3));
    EXPECT_FLOAT_EQ(f.camera->fieldOfView, 50 + 15);
    EXPECT_EQ(f.look->_startingFOV, 50) << "offsets stay relative to the field of view at the start";

    // Past the last way point the offsets hold their end values while the field of view runs on.
    f.PlaceMarker(30);
    f.w.StepFrames(1);
    EXPECT_EQ(f.look->camPosOffset, Vector3::zero());
    // Measured from the last section's start: (30 - 20) / 5 = 2.
    EXPECT_FLOAT_EQ(f.look->_offsetTrackLerpValue, 2);
    // The last two entries go from 20 to 0, so at a blend value of 2 the change is 20 + 2 × (0 -
    // 20) = -20, which leaves 30. The position offset above stops at the last entry, which is
    // zero.
    EXPECT_FLOAT_EQ(f.camera->fieldOfView, 50 + 20 - 40) << "the field of view is not limited to the section";
}

TEST(CameraLook, TheLookTargetLeadsThePlayerByItsSpeedAlongItsFacing)
{
    RailFixture f;
    // Four equal entries make the offset the same everywhere on the rail, so only the player's
    // speed can move the target.
    f.look->offsetTrack.assign(4, CameraOffset({0, 1, 0}, {0, 0, 0}, 0));
    f.Begin();
    f.w.StepFrames(1);
    EXPECT_EQ(f.look->camTarget, Vector3(15, 1, 0)) << "a standing player has no look-ahead";

    // The shared speed as the controller would publish it; the controller itself rests so as not to overwrite it.
    f.movement->SetEnabled(false);
    f.player.transform().SetRotation(Quaternion::LookRotation({1, 0, 0}));
    f.speed.value = 3;
    f.w.StepFrames(1);
    // The look-ahead is half a unit for each unit of speed: 3 × 0.5 = 1.5 along the facing
    // direction, which is x after the turn.
    EXPECT_EQ(f.look->camTarget, Vector3(15 + 3 * 0.5f, 1, 0));
}

TEST(CameraLook, MissingPartsAreReportedWithTheirOwnMessages)
{
    struct Case
    {
        const char* broken;
        const char* message;
        int times;
    };

    // Four frames run: the conditions of the look-ahead are reported on each, the missing links once.
    const Case cases[] = {
        {"no rail camera",
         "Camera movement reference is missing. Is there a camera in the scene with the Camera Movement script "
         "attached?",
         4},
        {"one way point",
         "The rail does not have enough points to support proper camera look. The length of the rail "
         "is: 1",
         4},
        {"one offset entry",
         "The offset track does not have enough points to support proper camera look.\nThe length of the track is 1 "
         "and has to be at least 2!",
         3},
        {"no track", "The DollyTrack is missing its track!", 1},
        {"no movement", "The player does not have a movement script attached!", 1},
        {"no camera", "This script is not attached to an object with a Camera!", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.broken);
        RailFixture f;
        const std::string broken = c.broken;
        if (broken == "no rail camera")
        {
            f.w.scene().Destroy(*f.rig);
        }
        else if (broken == "one way point")
        {
            f.track->wayPoints.resize(1);
        }
        else if (broken == "no track")
        {
            f.w.scene().Destroy(*f.track);
        }
        else if (broken == "no movement")
        {
            f.w.scene().Destroy(*f.movement);
        }
        else if (broken == "no camera")
        {
            f.w.scene().Destroy(*f.camera);
        }
        // Destroys are carried out at the end of a frame.
        f.w.StepFrames(1, 0.001f);
        // Begin comes after the parts are gone, so the scripts already start without them.
        f.Begin();
        if (broken == "one offset entry")
        {
            // This has to wait until after Begin, which would fit the array back to the four way
            // points. The first of the four frames is over by then, so the message is expected
            // three times and not four.
            f.look->offsetTrack.resize(1);
        }
        f.w.StepFrames(3);
        EXPECT_EQ(f.w.CountLog(LogType::Error, c.message), c.times);
        EXPECT_EQ(f.w.CountLog(LogType::Error, ""), c.times) << "and nothing else";
    }
}

} // namespace Wistmoor::Testing
