/*
 * Checks how the controller feeds motion matching: it finds the component, sizes a point buffer
 * from its settings and refills that buffer on later predictions. FakeMotionMatching redirects the
 * shared MotionMatchingLink to a small settings component, so no real motion matching is needed.
 * The link and the settings must be in place before Begin, because the test expects component and
 * buffer to be ready right after it.
 */
#include "player_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// Stands in for the motion-matching component: only its two trajectory settings.
class TrajectorySettings : public Component
{
public:
    int pointsPerTrajectory = 4;
    int framesBetweenTrajectoryPoints = 10;
};

/// Points the controller's motion-matching link at `TrajectorySettings` for the life of a test.
struct FakeMotionMatching
{
    // Copied before the constructor body replaces the hooks, so it holds the previous ones.
    MotionMatchingLink saved = MotionMatchingLink::Instance();

    FakeMotionMatching()
    {
        MotionMatchingLink& link = MotionMatchingLink::Instance();
        link.find = [](const GameObject& object) -> Component* { return object.GetComponent<TrajectorySettings>(); };
        // The cast relies on find above, which returns nothing but TrajectorySettings.
        link.pointsPerTrajectory = [](const Component& c)
        { return static_cast<const TrajectorySettings&>(c).pointsPerTrajectory; };
        link.framesBetweenTrajectoryPoints = [](const Component& c)
        { return static_cast<const TrajectorySettings&>(c).framesBetweenTrajectoryPoints; };
    }

    // The link is shared by the whole process. Restoring it here also covers a test that leaves
    // early through a failed ASSERT.
    ~FakeMotionMatching() { MotionMatchingLink::Instance() = saved; }
};

} // namespace

TEST(Trajectory, ThePredictionHasOnePointPerSlotThePointZeroOneStepAheadInAReusedBuffer)
{
    // Declared before the fixture, so it is destroyed after it and the hooks outlast the player.
    FakeMotionMatching link;
    PlayerFixture f;
    auto& settings = f.player.AddComponent<TrajectorySettings>();
    // Differs from the default of 4, so a buffer of five shows that the setting was read.
    settings.pointsPerTrajectory = 5;
    f.Begin();
    ASSERT_EQ(f.movement->mm.get(), &settings);
    ASSERT_EQ(f.movement->trajPoints.size(), 5u);
    const auto* buffer = f.movement->trajPoints.data();

    // Standing still facing +z, asked to go right at walk speed: the first point is one gentle step along the
    // bisector of heading and request.
    Movement& m = *f.movement;
    m.direction = {1, 0, 0};
    m.lookRotation = Quaternion::LookRotation(m.direction);
    m.targetSpeed = PlayerTuning::walk;
    f.speed.value = 0;
    const Vector3 start = f.player.transform().position();
    // These points have to be a copy, since the next call rewrites the buffer and they are
    // compared with the new ones.
    auto first = m.GetMovementTrajectory().GetTrajectoryPoints();
    ASSERT_EQ(first.size(), 5u);
    // 2 * 0.01 * 0.02 = 0.0004 units, split evenly between x and z.
    const Vector3 expected = start + Vector3(1, 0, 1).normalized() * (PlayerTuning::walk * 0.01f * 0.02f);
    EXPECT_NEAR(first[0].GetPoint().x, expected.x, 1e-5f);
    EXPECT_NEAR(first[0].GetPoint().z, expected.z, 1e-5f);
    EXPECT_NEAR(first[0].GetForward().magnitude(), 1, 1e-4f);
    for (std::size_t k = 1; k < first.size(); ++k)
    {
        EXPECT_GT(first[k].GetPoint().x, first[k - 1].GetPoint().x) << "the path runs on toward the request";
    }

    // Only the target speed changes, from 2 to 4, so the last point must lie further along x.
    m.targetSpeed = PlayerTuning::run;
    auto second = m.GetMovementTrajectory().GetTrajectoryPoints();
    EXPECT_EQ(f.movement->trajPoints.data(), buffer) << "the buffer is reused, not reallocated";
    EXPECT_GT(second[4].GetPoint().x, first[4].GetPoint().x) << "each call rewrites the points";
    EXPECT_EQ(f.movement->trajPoints[4].GetPoint(), second[4].GetPoint());
}

// With neither link nor settings, asking for a prediction is still allowed and yields an empty
// path.
TEST(Trajectory, WithoutAMotionMatchingComponentThereIsNoBufferAndNoPrediction)
{
    PlayerFixture f;
    f.Begin();
    EXPECT_FALSE(f.movement->mm);
    EXPECT_TRUE(f.movement->trajPoints.empty());
    EXPECT_TRUE(f.movement->GetMovementTrajectory().GetTrajectoryPoints().empty());
}

} // namespace Wistmoor::Testing
