/*
 * Checks that a camera measures its offset from the object tagged "Player" on its first frame and
 * then eases toward the player's position plus that offset, or stays put without such an object.
 */
#include "motion_matching/mm_cam.h"
#include "platform/scene/transform.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using Wistmoor::MotionMatching::MMCam;
using Wistmoor::Platform::LogType;
using Wistmoor::Platform::Vector3;

namespace
{

TEST(MMCam, KeepsItsFirstFrameOffsetClosingTheFractionLerpTimeOfTheGapEachFrame)
{
    Wistmoor::Testing::TestWorld w;
    auto& player = w.Create("Player");
    player.tag = "Player";
    player.transform().SetPosition({1, 0, 1});
    auto& cam = w.CreateWith<MMCam>("Camera");
    cam.lerpTime = 0.5f;
    cam.transform().SetPosition({1, 2, -4});
    w.StepFrames(1);
    EXPECT_EQ(cam.offset, Vector3(0, 2, -5));
    EXPECT_EQ(cam.transform().position(), Vector3(1, 2, -4)) << "already at its offset";

    player.transform().SetPosition({5, 0, 1});
    w.StepFrames(1);
    // The goal is (5, 0, 1) + (0, 2, -5) = (5, 2, -4): half of the x gap of 4 closes here, then
    // half of the remaining 2.
    EXPECT_EQ(cam.transform().position(), Vector3(3, 2, -4));
    w.StepFrames(1);
    EXPECT_EQ(cam.transform().position(), Vector3(4, 2, -4));
}

TEST(MMCam, WithoutAPlayerItSaysSoAndStaysWhereItIs)
{
    Wistmoor::Testing::TestWorld w;
    auto& cam = w.CreateWith<MMCam>("Camera");
    cam.lerpTime = 1;
    cam.transform().SetPosition({1, 2, 3});
    // Several frames show that the warning is logged once, not per frame.
    w.StepFrames(3);
    EXPECT_EQ(cam.transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(w.CountLog(LogType::Warning, "MMCam on 'Camera' found no object tagged \"Player\""), 1);
}

} // namespace
