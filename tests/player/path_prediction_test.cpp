/*
 * Checks the predicted walking path point by point, without running the game loop for the
 * prediction itself. Most tests fill a PathStart by hand, pass it to PredictPath with a point
 * count and spacing, and compare the points with a closed formula or with a second prediction. The
 * last test sets the same state on a live Movement and expects GetMovementTrajectory to give the
 * path that PredictPath gives for an equal PathStart. The formulas depend on the 0.01 share of the
 * speed gap that is closed in the first step.
 */
#include "player/path_prediction.h"
#include "player_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// Seconds per simulated step, so 50 steps make one second.
constexpr float step = 0.02f;

/// Standing at the origin facing +z, asked to go right at walk speed.
PathStart AskedToGoRight()
{
    PathStart s;
    s.turnRateLimit = 10;
    s.targetSpeed = PlayerTuning::walk;
    s.direction = {1, 0, 0};
    // The request is stored twice, as a vector and as a rotation, and the two must agree.
    s.lookRotation = Quaternion::LookRotation(s.direction);
    return s;
}

void ExpectSamePoint(const TrajectoryPoint& a, const TrajectoryPoint& b)
{
    EXPECT_EQ(a.GetPoint(), b.GetPoint());
    EXPECT_EQ(a.GetForward(), b.GetForward());
}

} // namespace

TEST(PathPrediction, TheFirstPointIsOneGentleStepAlongTheBisectorOfHeadingAndRequest)
{
    for (float dt : {step, 2 * step})
    {
        SCOPED_TRACE(dt);
        const auto points = PredictPath(AskedToGoRight(), {5, 10}, dt).GetTrajectoryPoints();
        ASSERT_EQ(points.size(), 5u);
        // At walk speed 2 and dt 0.02 the step is 2 * 0.01 * 0.02 = 0.0004 long, about 0.00028 on
        // x and on z. Doubling dt doubles the distance, because the 0.01 share belongs to the step
        // and not to time.
        const Vector3 expected = Vector3(1, 0, 1).normalized() * (PlayerTuning::walk * 0.01f * dt);
        EXPECT_NEAR(points[0].GetPoint().x, expected.x, 1e-6f);
        EXPECT_NEAR(points[0].GetPoint().z, expected.z, 1e-6f);
        EXPECT_NEAR(points[0].GetForward().magnitude(), 1, 1e-4f);
        for (std::size_t k = 1; k < points.size(); ++k)
        {
            EXPECT_GT(points[k].GetPoint().x, points[k - 1].GetPoint().x) << "the path runs on toward the request";
        }
    }
}

TEST(PathPrediction, PointKLiesOnePlusKTimesTheSpacingStepsAhead)
{
    const PathStart start = AskedToGoRight();
    const auto everyStep = PredictPath(start, {12, 1}, step).GetTrajectoryPoints();
    // Points 0, 1 and 2 lie 1, 5 and 9 steps ahead, which are entries 0, 4 and 8 of the dense
    // path. That path therefore needs at least nine points.
    const auto everyFourth = PredictPath(start, {3, 4}, step).GetTrajectoryPoints();
    ASSERT_EQ(everyStep.size(), 12u);
    ASSERT_EQ(everyFourth.size(), 3u);
    for (std::size_t k = 0; k < everyFourth.size(); ++k)
    {
        SCOPED_TRACE(k);
        ExpectSamePoint(everyFourth[k], everyStep[4 * k]);
    }

    const auto noSpacing = PredictPath(start, {3, 0}, step).GetTrajectoryPoints();
    ASSERT_EQ(noSpacing.size(), 3u) << "a spacing below one step counts as one";
    ExpectSamePoint(noSpacing[2], everyStep[2]);
    EXPECT_TRUE(PredictPath(start, {0, 4}, step).GetTrajectoryPoints().empty());
}

TEST(PathPrediction, SharpTurnsStartSlowerByUpToAQuarterOfTheSpeed)
{
    struct Case
    {
        float turnDegrees;
        // What the starting speed is divided by. The rows fit degrees / 20 held between 1 and 4:
        // 10 gives 1, 40 gives 2, 120 gives 4.
        float divisor;
        const char* name;
    };

    // clang-format off
    const Case cases[] = {
        {0,   1, "straight ahead keeps the speed"},
        {10,  1, "a slight turn keeps it too"},
        {40,  2, "forty degrees halves it"},
        {120, 4, "past eighty degrees it is a quarter"},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PathStart s;
        // Starting at the target speed leaves the turn as the only cause of a slower first step.
        s.speed = PlayerTuning::run;
        s.targetSpeed = PlayerTuning::run;
        s.direction = Quaternion::Euler(0, c.turnDegrees, 0) * Vector3::forward();
        s.lookRotation = Quaternion::LookRotation(s.direction);
        const Vector3 first = PredictPath(s, {1, 1}, step).GetTrajectoryPoints()[0].GetPoint();
        const float v = PlayerTuning::run / c.divisor;
        // For 40 degrees, v is 2, the first step recovers 0.01 of the missing 2, and 2.02 * 0.02 =
        // 0.0404 units are covered. Using the length keeps the check independent of the heading.
        EXPECT_NEAR(first.magnitude(), (v + (PlayerTuning::run - v) * 0.01f) * step, 1e-5f);
    }
}

TEST(PathPrediction, TheControllerPredictsFromItsBodyItsTurnAndItsJoystick)
{
    PlayerFixture f;
    f.Begin();
    Movement& m = *f.movement;
    // State is set after Begin and no frame runs afterwards, so the controller cannot change it
    // before it predicts.
    f.player.transform().SetPosition({1, 0, 2});
    f.player.transform().SetRotation(Quaternion::Euler(0, 30, 0));
    m.rotationSpeedCurrent = 0.5f;
    m.direction = {-1, 0, 0};
    m.lookRotation = Quaternion::LookRotation(m.direction);
    m.targetSpeed = PlayerTuning::run;
    f.speed.value = PlayerTuning::walk;

    PathStart s;
    s.position = {1, 0, 2};
    s.rotation = Quaternion::Euler(0, 30, 0);
    s.turnRate = 0.5f;
    // Equals the rotationSpeed that the fixture gives the controller.
    s.turnRateLimit = 10;
    s.speed = PlayerTuning::walk;
    s.targetSpeed = PlayerTuning::run;
    s.direction = m.direction;
    s.lookRotation = m.lookRotation;
    const auto expected = PredictPath(s, {4, 10}, f.w.time().fixedDeltaTime()).GetTrajectoryPoints();
    const auto predicted = m.GetMovementTrajectory({4, 10}).GetTrajectoryPoints();
    ASSERT_EQ(predicted.size(), 4u);
    for (std::size_t k = 0; k < predicted.size(); ++k)
    {
        SCOPED_TRACE(k);
        ExpectSamePoint(predicted[k], expected[k]);
    }
}

} // namespace Wistmoor::Testing
