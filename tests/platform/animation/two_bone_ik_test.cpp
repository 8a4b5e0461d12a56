#include "platform/animation/skeleton.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

using namespace Wistmoor::Platform;

TEST(TwoBoneIk, TheAnkleReachesEveryTargetInReachAndTheKneeKeepsBendingTheSameWay)
{
    // A leg hanging from the hip with its bones along +y of each joint, as the producer writes them: the hip turned
    // upside down and leaning back a little, the knee bent 40 degrees forward.
    Skeleton leg;
    leg.names = {"UpLeg", "Leg", "Foot"};
    leg.parents = {-1, 0, 1};
    leg.offsets = {Vector3::zero(), Vector3(0, 0.31f, 0), Vector3(0, 0.30f, 0)};
    const Vector3 targets[] = {Vector3(0, -0.55f, 0.1f), Vector3(0.1f, -0.4f, 0.2f), Vector3(0, -0.6f, -0.1f),
                               Vector3(-0.05f, -0.3f, 0.05f)};
    for (const Vector3& target : targets)
    {
        SCOPED_TRACE(testing::Message() << target.x << ", " << target.y << ", " << target.z);
        AnimatorPose pose;
        pose.joints = {{"UpLeg", Quaternion::Euler(160, 0, 0)}, {"Leg", Quaternion::Euler(-40, 0, 0)}, {"Foot", {}}};
        std::vector<Vector3> at;
        std::vector<Quaternion> turn;
        leg.Pose(pose, at, turn);
        const Vector3 kneeAhead = at[1] - (at[0] + at[2]) * 0.5f;
        SolveTwoBoneIk(at[0], at[1], at[2], target, turn[0], turn[1], pose.joints[0].localRotation,
                       pose.joints[1].localRotation);
        leg.Pose(pose, at, turn);
        EXPECT_LT(Vector3::Distance(at[2], target), 0.001f);
        EXPECT_NEAR(Vector3::Distance(at[0], at[1]), 0.31f, 1e-4f) << "the bones keep their lengths";
        const Vector3 kneeNow = at[1] - (at[0] + at[2]) * 0.5f;
        EXPECT_GT(Vector3::Dot(kneeNow, kneeAhead), 0) << "the knee bends the way it bent";
    }
}

} // namespace
