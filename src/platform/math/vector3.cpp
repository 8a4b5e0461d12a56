#include "platform/math/vector3.h"

#include "platform/math/smooth_damp.h"
#include "platform/math/trig.h"

#include <algorithm>
#include <ostream>

namespace Wistmoor::Platform
{

namespace
{

// Below this product of squared lengths a direction is taken as zero (lengths of about 3e-4 each).
constexpr float kZeroSqrProduct = 1e-15f;

// Rotation of the unit vector v about the unit axis k perpendicular to it, by the angle in radians.
Vector3 RotatePerpendicular(Vector3 v, Vector3 k, float radians)
{
    return v * Trig::Cos(radians) + Vector3::Cross(k, v) * Trig::Sin(radians);
}

// A length moved from `from` towards `to` by at most maxDelta.
float MoveLength(float from, float to, float maxDelta)
{
    float delta = to - from;
    return delta > 0.0f ? from + std::min(delta, maxDelta) : from - std::min(-delta, maxDelta);
}

} // namespace

float Vector3::Angle(Vector3 from, Vector3 to)
{
    if (from.sqrMagnitude() * to.sqrMagnitude() < kZeroSqrProduct)
    {
        return 0.0f;
    }
    // atan2 keeps small angles accurate where acos of the dot product would round them to 0.
    return Trig::Atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis)
{
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal)
{
    float sqrLength = onNormal.sqrMagnitude();
    if (sqrLength < FLT_MIN)
    {
        return zero();
    }
    return onNormal * (Dot(v, onNormal) / sqrLength);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal)
{
    return v - Project(v, planeNormal);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    Vector3 toTarget = target - current;
    float sqrDistance = toTarget.sqrMagnitude();
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
    {
        return target;
    }
    return current + toTarget * (maxDistanceDelta / std::sqrt(sqrDistance));
}

Vector3 Vector3::OrthoNormal(Vector3 n)
{
    // Each choice is perpendicular to n; the branch keeps the unnormalised length above 0.7.
    if (std::fabs(n.z) > 0.70710678f)
    {
        return Normalize({0.0f, -n.z, n.y});
    }
    return Normalize({-n.y, n.x, 0.0f});
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    float currentLength = current.magnitude();
    float targetLength = target.magnitude();
    if (currentLength <= 1e-5f || targetLength <= 1e-5f)
    {
        return MoveTowards(current, target, maxMagnitudeDelta);
    }
    Vector3 currentDirection = current / currentLength;
    Vector3 targetDirection = target / targetLength;
    float dot = Dot(currentDirection, targetDirection);
    if (dot > 1.0f - 1e-6f)
    {
        return MoveTowards(current, target, maxMagnitudeDelta);
    }
    float length = MoveLength(currentLength, targetLength, maxMagnitudeDelta);
    if (dot < -1.0f + 1e-6f)
    {
        // Opposite directions: any perpendicular axis is a shortest way round.
        Vector3 axis = OrthoNormal(currentDirection);
        return RotatePerpendicular(currentDirection, axis, std::min(maxRadiansDelta, Mathf::PI)) * length;
    }
    float angle = Trig::Acos(dot);
    Vector3 axis = Cross(currentDirection, targetDirection).normalized();
    // Rotating about an axis that is only nearly perpendicular would change the length slightly.
    Vector3 turned = RotatePerpendicular(currentDirection, axis, std::min(maxRadiansDelta, angle)).normalized();
    return turned * length;
}

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t)
{
    float aLength = a.magnitude();
    float bLength = b.magnitude();
    if (aLength <= 1e-5f || bLength <= 1e-5f)
    {
        return LerpUnclamped(a, b, t);
    }
    Vector3 aDirection = a / aLength;
    Vector3 bDirection = b / bLength;
    float length = aLength + (bLength - aLength) * t;
    float dot = Dot(aDirection, bDirection);
    if (dot > 1.0f - 1e-6f)
    {
        return LerpUnclamped(aDirection, bDirection, t).normalized() * length;
    }
    Vector3 axis = dot < -1.0f + 1e-6f ? OrthoNormal(aDirection) : Cross(aDirection, bDirection).normalized();
    float angle = Trig::Acos(Mathf::Clamp(dot, -1.0f, 1.0f));
    return RotatePerpendicular(aDirection, axis, angle * t).normalized() * length;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    const float from[3] = {current.x, current.y, current.z};
    const float to[3] = {target.x, target.y, target.z};
    float velocity[3] = {currentVelocity.x, currentVelocity.y, currentVelocity.z};
    float output[3];
    Detail::SmoothDampAxes<3>(from, to, velocity, smoothTime, maxSpeed, deltaTime, output);
    currentVelocity = Vector3(velocity[0], velocity[1], velocity[2]);
    return Vector3(output[0], output[1], output[2]);
}

std::ostream& operator<<(std::ostream& os, Vector3 v)
{
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

} // namespace Wistmoor::Platform
