/*
 * Checks the vector, quaternion, smooth-damp, matrix and scalar functions against values worked
 * out by hand and against identities such as inverse times original. The expectations fix the
 * conventions that callers rely on: +x is right, +y is up, +z is forward, and angles are in
 * degrees. Points are compared by distance through ExpectNear, and rotations by their effect
 * through ExpectSameRotation. The smooth-damp tests feed position and velocity back in, call after
 * call, as a game loop would.
 */
#include "platform/math/math.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <type_traits>

namespace Wistmoor::Platform
{
namespace
{

// Rotations are compared by what they do to a few directions, so q and -q and different Euler triples of the
// same rotation agree.
void ExpectSameRotation(Quaternion actual, Quaternion expected, float tolerance = 1e-5f)
{
    // Two directions that are not on one line already determine a rotation. The oblique probe is
    // normalized so that the tolerance means the same for all four.
    const Vector3 probes[] = {Vector3::forward(), Vector3::up(), Vector3::right(), Vector3(1, -2, 3).normalized()};
    for (Vector3 probe : probes)
    {
        EXPECT_LT(Vector3::Distance(actual * probe, expected * probe), tolerance)
            << "probe " << probe << ": " << actual * probe << " vs " << expected * probe;
    }
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_LT(Vector3::Distance(actual, expected), tolerance) << actual << " vs " << expected;
}

//--- Vectors

TEST(VectorMath, NormalizingZeroOrANearlyZeroVectorGivesZero)
{
    EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
    // Not zero, yet too short to give a reliable direction. The check reads x itself, because
    // Vector3's == tolerates differences of about this size and could not tell a cleared vector
    // from an untouched one.
    Vector3 tiny(1e-6f, 0, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 0.0f);
    EXPECT_EQ(Vector2::zero().normalized().x, 0.0f);
    EXPECT_EQ(Vector2::zero().normalized().y, 0.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 0, 4).normalized().magnitude(), 1.0f);
}

TEST(VectorMath, AngleWithAZeroVectorIsZero)
{
    // A zero vector has no direction, and dividing by its length would give NaN; callers can rely
    // on 0 instead.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::forward()), 0.0f);
    EXPECT_EQ(Vector3::Angle(Vector3::forward(), Vector3::zero()), 0.0f);
    EXPECT_EQ(Vector2::Angle(Vector2::zero(), Vector2::up()), 0.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::back()), 180.0f);
    // Positive means clockwise when seen from above: turning from forward to right about up is
    // +90.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
}

TEST(VectorMath, CrossOfRightAndUpIsForwardInTheLeftHandedWorld)
{
    // In components, (1,0,0) x (0,1,0) = (0,0,1) by the usual formula. The handedness comes from
    // calling +z forward, not from a changed sign in the product.
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
}

TEST(VectorMath, EqualityIgnoresDifferencesBelowTheMovementThreshold)
{
    // The first pair differs by about 1e-6 and the second by about 1e-4, so the threshold lies
    // between them. Equality with a tolerance is not transitive: a chain of equal neighbours can
    // join two unequal vectors.
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3.000001f));
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3.0001f));
    // Implicit conversion would silently drop or invent a z, so it must not compile; the explicit
    // forms in the next two lines remain available.
    static_assert(!std::is_convertible_v<Vector2, Vector3> && !std::is_convertible_v<Vector3, Vector2>);
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
    EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
}

//--- Quaternions

TEST(QuaternionMath, EulerNinetyAboutUpTurnsForwardToRight)
{
    // Fixes the sign of each axis: positive yaw turns right, positive pitch turns down, and
    // positive roll lifts the right side.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

TEST(QuaternionMath, EulerTurnsAboutZThenXThenY)
{
    struct Case
    {
        Vector3 euler;
        const char* name;
    };

    const Case cases[] = {
        {{90, 90, 0}, "pitch then yaw"}, {{0, 90, 90}, "roll then yaw"}, {{90, 0, 90}, "roll then pitch"},
        {{30, -60, 45}, "mixed"},        {{-120, 200, 370}, "large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With q * v the rightmost factor acts first, so this product rolls about z, then pitches
        // about x, then yaws about y. Swapping the factors gives a different rotation as soon as
        // two of the angles are nonzero, as most cases have.
        Quaternion product = Quaternion::AngleAxis(c.euler.y, Vector3::up()) *
                             Quaternion::AngleAxis(c.euler.x, Vector3::right()) *
                             Quaternion::AngleAxis(c.euler.z, Vector3::forward());
        ExpectSameRotation(Quaternion::Euler(c.euler), product);
    }
    // The order shows: pitching forward down and then yawing leaves it pointing down.
    ExpectNear(Quaternion::Euler(90, 90, 0) * Vector3::forward(), Vector3::down());
}

TEST(QuaternionMath, EulerAnglesRoundTripToTheSameRotation)
{
    struct Case
    {
        Vector3 euler;
        bool sameAngles; // eulerAngles gives back these angles wrapped into [0, 360)
        const char* name;
    };

    // The cases marked false have more than one set of angles. At a pitch of 90 or -90, yaw and
    // roll turn about the same line, so just their combination is determined. Elsewhere a second
    // triple exists: (180, 0, 0) is the same rotation as (0, 180, 180).
    const Case cases[] = {
        {{0, 0, 0}, true, "identity"},
        {{30, 45, 60}, true, "plain"},
        {{-30, -45, -60}, true, "negative"},
        {{400, 725, -370}, true, "beyond a turn"},
        {{90, 30, 10}, false, "straight down"},
        {{-90, 45, 20}, false, "straight up"},
        {{270, 10, 0}, false, "straight up as 270"},
        {{89.99f, 10, 20}, false, "just short of straight down"},
        {{-89.99f, 170, -20}, false, "just short of straight up"},
        {{90.01f, 0, 50}, false, "just past straight down"},
        {{180, 0, 0}, false, "upside down"},
        {{0, 180, 180}, false, "half turns"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quaternion q = Quaternion::Euler(c.euler);
        Vector3 angles = q.eulerAngles();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE(angles[i], 0.0f);
            EXPECT_LT(angles[i], 360.0f);
            if (c.sameAngles)
            {
                // Repeat wraps the input into [0, 360) before comparing: (400, 725, -370) has to
                // come back as (40, 5, 350).
                EXPECT_NEAR(angles[i], Mathf::Repeat(c.euler[i], 360.0f), 1e-3f);
            }
        }
        // Holds for all cases, including those whose angles come back different.
        ExpectSameRotation(Quaternion::Euler(angles), q);
    }
}

TEST(QuaternionMath, LookRotationOfAZeroDirectionIsIdentity)
{
    Quaternion q = Quaternion::LookRotation(Vector3::zero());
    // Checked component by component, so the result must be exactly the identity and not just
    // close to it.
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
}

TEST(QuaternionMath, LookRotationTurnsForwardToTheDirectionAndKeepsRightLevel)
{
    struct Case
    {
        Vector3 direction;
        const char* name;
    };

    // The directions near up are the hard ones. For (1e-6, 1, 0) the cross product with up has a
    // length of about 1e-6, which normalizing turns into zero, so the right axis has to be found
    // in another way. Exactly parallel and opposite directions leave no cross product at all.
    const Case cases[] = {
        {{0, 0, 1}, "forward"},          {{0, 0, -5}, "back"},
        {{1, 2, 3}, "oblique"},          {{-4, -1, 0.5f}, "down-left"},
        {{0, 1, 0}, "parallel to up"},   {{0, -2, 0}, "opposite to up"},
        {{1e-6f, 1, 0}, "nearly up"},    {{2e-5f, 1, -1e-5f}, "barely off up"},
        {{0.001f, 1, 0}, "close to up"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quaternion q = Quaternion::LookRotation(c.direction);
        ExpectNear(q * Vector3::forward(), c.direction.normalized());
        EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), Vector3::up()), 0.0f, 1e-5f) << "right stays horizontal";
        // Looking straight up or down puts the rotated up in the horizontal plane, where this
        // product is 0; the small negative allowance is for rounding.
        EXPECT_GE(Vector3::Dot(q * Vector3::up(), Vector3::up()), -1e-6f) << "not upside down";
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
    // A custom up: looking along +x with up along +z rolls the camera.
    Quaternion rolled = Quaternion::LookRotation(Vector3::right(), Vector3::forward());
    ExpectNear(rolled * Vector3::up(), Vector3::forward());
    // A slanted up barely off the direction, where the right axis comes out of a cross product that lost digits.
    const Vector3 slantedUp(1, 2, 3);
    const Vector3 almostUp = slantedUp.normalized() + Vector3(3e-5f, -2e-5f, 1e-5f);
    // almostUp is about 3.7e-5 away from the up direction. The default tolerance of 1e-5 would
    // forgive an error of a quarter of that, hence the tighter limit.
    ExpectNear(Quaternion::LookRotation(almostUp, slantedUp) * Vector3::forward(), almostUp.normalized(), 2e-6f);
}

TEST(QuaternionMath, FromToRotationTurnsOneDirectionOntoAnother)
{
    // The last two pairs point in opposite directions. Their cross product is zero and any
    // perpendicular axis is a valid choice, so the test checks where the direction lands and not
    // which axis was used.
    const Vector3 pairs[][2] = {
        {{0, 0, 1}, {1, 0, 0}}, {{1, 2, 3}, {-3, 0, 1}}, {{0, 0, 1}, {0, 0, -2}}, {{0, 1, 0}, {0, -1, 0}}};
    for (const auto& pair : pairs)
    {
        ExpectNear(Quaternion::FromToRotation(pair[0], pair[1]) * pair[0].normalized(), pair[1].normalized());
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(QuaternionMath, SlerpHitsTheEndsAndTheMiddleAndTakesTheShortWay)
{
    const Quaternion a = Quaternion::identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0), a);
    ExpectSameRotation(Quaternion::Slerp(a, b, 1), b);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));

    // -b is the same rotation; the long way round would pass through a yaw of -135 degrees.
    const Quaternion negated(-b.x, -b.y, -b.z, -b.w);
    ExpectSameRotation(Quaternion::Slerp(a, negated, 0.5f), Quaternion::Euler(0, 45, 0));
    ExpectSameRotation(Quaternion::Lerp(a, negated, 0.5f), Quaternion::Euler(0, 45, 0));

    // Slerp clamps t to [0, 1], so -1 and 2 give the ends. SlerpUnclamped extrapolates: twice the
    // 90-degree turn is 180.
    ExpectSameRotation(Quaternion::Slerp(a, b, -1), a);
    ExpectSameRotation(Quaternion::Slerp(a, b, 2), b);
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::Euler(0, 180, 0));

    // Nearly equal rotations take the normalised-lerp path and stay unit length.
    Quaternion close = Quaternion::Slerp(b, Quaternion::Euler(0, 90.0001f, 0), 0.5f);
    EXPECT_NEAR(Quaternion::Dot(close, close), 1.0f, 1e-6f);
    ExpectSameRotation(close, b);
}

TEST(QuaternionMath, RotateTowardsStepsByTheGivenAngleAndStopsAtTheTarget)
{
    const Quaternion from = Quaternion::identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    // The third argument is the largest turn in degrees, not a fraction. A step of 500 exceeds the
    // 90 degrees that remain and has to end at the target instead of turning past it.
    ExpectSameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::Euler(0, 30, 0));
    ExpectSameRotation(Quaternion::RotateTowards(from, to, 500), to);
    EXPECT_NEAR(Quaternion::Angle(from, to), 90.0f, 1e-3f);
    EXPECT_EQ(Quaternion::Inverse(to) * to, Quaternion::identity());
}

//--- Smooth damp

TEST(SmoothDamp, NeverPassesTheTargetFromEitherSide)
{
    const float smoothTimes[] = {0.0001f, 0.05f, 0.3f, 2.0f};
    // 1e6 stands far above all the smoothing times, so a formula that is stable for small steps
    // alone would overshoot or lose finite values here.
    const float deltaTimes[] = {0.001f, 0.02f, 0.1f, 1.0f, 1e6f};
    const float maxSpeeds[] = {Mathf::Infinity, 5.0f};
    const float starts[] = {-10.0f, 10.0f};
    const float target = 3.0f;
    for (float smoothTime : smoothTimes)
    {
        for (float deltaTime : deltaTimes)
        {
            for (float maxSpeed : maxSpeeds)
            {
                for (float start : starts)
                {
                    // Starting still, and rushing at the target fast enough to carry past it.
                    for (float initialSpeed : {0.0f, 100.0f})
                    {
                        SCOPED_TRACE(testing::Message()
                                     << "smoothTime " << smoothTime << " deltaTime " << deltaTime << " maxSpeed "
                                     << maxSpeed << " start " << start << " initialSpeed " << initialSpeed);
                        float position = start;
                        // SmoothDamp reads and updates this variable, so it has to live across the
                        // calls of one motion. The sign points the initial speed at the target
                        // from either side.
                        float velocity = start < target ? initialSpeed : -initialSpeed;
                        // Allows about 60 * (smoothTime + 3) seconds of motion, capped at 20000
                        // calls: 0.3 with a step of 0.1 gives about 1980. With a step of 1e6 the
                        // count truncates to 0, and the <= in the loop still makes one call.
                        int steps = static_cast<int>(Mathf::Min(20000.0f, 60.0f * (smoothTime + 3.0f) / deltaTime));
                        for (int i = 0; i <= steps; ++i)
                        {
                            position = Mathf::SmoothDamp(position, target, velocity, smoothTime, maxSpeed, deltaTime);
                            // The product is negative while position is on the starting side and 0
                            // on arrival, so one condition serves both directions. From -10
                            // towards 3, a position of 3.1 gives 13 * 0.1, which fails.
                            ASSERT_LE((target - start) * (position - target), 0.0f) << "passed at step " << i;
                            ASSERT_TRUE(std::isfinite(velocity));
                        }
                        // A speed limit caps one call's move at about maxSpeed * smoothTime, however long the step;
                        // arrival is only due when the calls together may cover the distance many times over.
                        if (maxSpeed == Mathf::Infinity || steps * maxSpeed * smoothTime > 100.0f)
                        {
                            // With maxSpeed 5 and smoothTime 0.0001 a call moves at most about
                            // 0.0005, so 20000 calls cover 10 of the 13 units from -10; arrival is
                            // not demanded there.
                            EXPECT_NEAR(position, target, 1e-3f);
                        }
                    }
                }
            }
        }
    }
}

TEST(SmoothDamp, Vector3NeverPassesTheTargetAndArrives)
{
    const float smoothTimes[] = {0.0001f, 0.1f, 1.5f};
    const float deltaTimes[] = {0.005f, 0.02f, 0.5f, 1e6f};
    const Vector3 ends[][2] = {{{0, 0, 0}, {3, -4, 12}}, {{3, -4, 12}, {0, 0, 0}}};
    // From the origin, the second velocity runs straight at the target, at 130 units per second
    // over a distance of 13; from the other end it runs directly away. The third points mostly
    // sideways, so the path bends.
    const Vector3 initialVelocities[] = {{0, 0, 0}, {30, -40, 120}, {20, 5, 0}};
    for (float smoothTime : smoothTimes)
    {
        for (float deltaTime : deltaTimes)
        {
            for (const auto& end : ends)
            {
                for (Vector3 initialVelocity : initialVelocities)
                {
                    SCOPED_TRACE(testing::Message() << "smoothTime " << smoothTime << " deltaTime " << deltaTime
                                                    << " from " << end[0] << " velocity " << initialVelocity);
                    const Vector3 target = end[1];
                    Vector3 position = end[0];
                    Vector3 velocity = initialVelocity;
                    int steps = static_cast<int>(Mathf::Min(5000.0f, 40.0f * (smoothTime + 1.0f) / deltaTime));
                    for (int i = 0; i <= steps; ++i)
                    {
                        Vector3 previous = position;
                        position = Vector3::SmoothDamp(position, target, velocity, smoothTime, deltaTime);
                        // Past the target means beyond the plane through it facing the previous position.
                        double passed = 0.0;
                        for (int k = 0; k < 3; ++k)
                        {
                            // Sums the dot product of (target - previous) and (position - target)
                            // in double, so float rounding does not decide the sign. Halfway from
                            // the origin to (3, -4, 12) it is 13 * -6.5 = -84.5; it reaches 0 on
                            // arrival and is positive beyond the plane.
                            passed += (double(target[k]) - previous[k]) * (double(position[k]) - target[k]);
                        }
                        ASSERT_LE(passed, 0.0) << "passed at step " << i;
                        // The squared length is finite only if no component is NaN or infinite, so
                        // one check covers all three.
                        ASSERT_TRUE(std::isfinite(velocity.sqrMagnitude()));
                    }
                    ExpectNear(position, target, 1e-3f);
                }
            }
        }
    }
}

TEST(SmoothDamp, ZeroDeltaTimeLeavesEverythingUnchanged)
{
    // With no time passed, a velocity computed as distance over time would be 0/0. Both values
    // must come back exactly as they were, so a paused frame does not disturb the motion.
    float velocity = 2.0f;
    EXPECT_EQ(Mathf::SmoothDamp(1.0f, 5.0f, velocity, 0.3f, 0.0f), 1.0f);
    EXPECT_EQ(velocity, 2.0f);
}

//--- Matrices

TEST(MatrixMath, InverseOfATRSUndoesItAndTheTRSDecomposes)
{
    const Vector3 position(1, -2, 3);
    const Quaternion rotation = Quaternion::Euler(10, 200, -30);
    // The second scale mirrors x. A mirrored matrix could equally be read as a flip of another
    // axis with a different rotation, so the checks on lossyScale and rotation fix the convention
    // that x carries the minus sign.
    for (Vector3 scale : {Vector3(2, 0.5f, 3), Vector3(-2, 0.5f, 3)})
    {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
        const Matrix4x4 product = trs.inverse() * trs;
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(product.m[i], Matrix4x4::identity().m[i], 1e-5f) << "element " << i;
        }
        const Vector3 p(0.3f, 4, -7);
        // The order is scale, rotate, translate. With the first scale, (0.3, 4, -7) becomes (0.6,
        // 2, -21) before it is turned and moved.
        ExpectNear(trs.MultiplyPoint3x4(p), rotation * Vector3::Scale(p, scale) + position);
        ExpectNear(trs.inverse().MultiplyPoint(trs.MultiplyPoint(p)), p, 1e-4f);
        // MultiplyVector leaves out the translation: directions are scaled and rotated, but do not
        // move with the object.
        ExpectNear(trs.MultiplyVector(Vector3::forward()), rotation * Vector3(0, 0, scale.z));
        ExpectNear(trs.GetPosition(), position);
        ExpectNear(trs.lossyScale(), scale);
        ExpectSameRotation(trs.rotation(), rotation);
    }
    // A zero scale on y flattens space, so the determinant is 0 and no inverse exists. Callers get
    // the zero matrix in place of infinities and can test for it.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero());
}

TEST(MatrixMath, LookAtPutsTheTargetAheadAndPerspectiveMapsDepthToMinusOneToOne)
{
    const Vector3 eye(1, 2, 3);
    const Vector3 target(4, 2, 7);
    const Matrix4x4 view = Matrix4x4::LookAt(eye, target, Vector3::up());
    ExpectNear(view.MultiplyPoint3x4(eye), Vector3::zero());
    // The offset from eye to target is (3, 0, 4), which is 5 long, and it lands on +z: view space
    // looks along +z, not along -z.
    ExpectNear(view.MultiplyPoint3x4(target), Vector3(0, 0, 5), 1e-4f);
    ExpectNear(view.MultiplyVector(Vector3::up()), Vector3::up());

    // The arguments are the full vertical field of view in degrees, the aspect ratio, and the near
    // and far distances. MultiplyPoint includes the division by w, without which the depths below
    // would not come out as -1 and 1.
    const Matrix4x4 projection = Matrix4x4::Perspective(60, 1.5f, 0.3f, 100);
    EXPECT_NEAR(projection.MultiplyPoint(Vector3(0, 0, 0.3f)).z, -1.0f, 1e-5f);
    EXPECT_NEAR(projection.MultiplyPoint(Vector3(0, 0, 100)).z, 1.0f, 1e-5f);
    // The top edge of the field of view lands on NDC y = 1.
    EXPECT_NEAR(projection.MultiplyPoint(Vector3(0, std::tan(30 * Mathf::Deg2Rad) * 10, 10)).y, 1.0f, 1e-5f);
    // The point is the right, bottom, far corner of the box, so it has to map to (1, -1, 1).
    const Vector3 ortho = Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 10).MultiplyPoint(Vector3(2, -1, 10));
    ExpectNear(ortho, Vector3(1, -1, 1));
}

//--- Scalars

TEST(MathfScalars, RoundingGoesHalfToEvenAndSignOfZeroIsOne)
{
    struct Case
    {
        float value;
        int rounded;
    };

    // Ties go to the even neighbour, so both 1.5 and 2.5 give 2. 0.49999997 is the float just
    // below 0.5; adding 0.5 and taking the floor would round the sum up to 1 and return 1 instead
    // of 0. 1e10 does not fit in an int and saturates at INT_MAX.
    const Case cases[] = {{0.5f, 0},   {1.5f, 2},        {2.5f, 2}, {-0.5f, 0},  {-1.5f, -2},
                          {-2.5f, -2}, {0.49999997f, 0}, {2.6f, 3}, {-2.6f, -3}, {1e10f, INT_MAX}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.rounded) << c.value;
    }
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    // Floor goes towards negative infinity; a plain cast to int would cut -0.5 to 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    // Gives the shortest signed turn: from 350 to 10 it is +20 through 0, not -340.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    // The result stays in [0, 3) for negative input as well, where std::fmod would return -1.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 3), 2);
    // Climbs to 3 and then comes back down: 4 is one past the top, so the result is 2.
    EXPECT_FLOAT_EQ(Mathf::PingPong(4, 3), 2);
    EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
    EXPECT_FLOAT_EQ(Mathf::Clamp(0.5f, 0, 1), 0.5f);
}

} // namespace
} // namespace Wistmoor::Platform
