#pragma once

#include "platform/math/mathf.h"
#include "platform/math/vector3.h"

#include <cmath>
#include <iosfwd>

namespace Wistmoor::Platform
{

/// A rotation as a unit quaternion (x, y, z, w). Angles are degrees; a positive angle about an axis turns clockwise
/// seen from the axis' tip, so a positive turn about up takes forward towards right. q and -q are the same rotation.
struct Quaternion
{
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    constexpr Quaternion() = default;

    constexpr Quaternion(float x, float y, float z, float w)
        : x(x)
        , y(y)
        , z(z)
        , w(w)
    {
    }

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    /// The rotation by z degrees about forward, then x about right, then y about up: Euler(x, y, z) equals
    /// AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward). Any angle is accepted.
    static Quaternion Euler(float x, float y, float z);

    /// Euler(euler.x, euler.y, euler.z).
    static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }

    /// Euler angles in degrees, each in [0, 360), such that Euler(eulerAngles()) is this rotation. At x = 90 or 270
    /// (looking straight down or up) only y - z or y + z is defined; z is then 0.
    Vector3 eulerAngles() const;

    /// The rotation by degrees about axis (any length); identity for a zero axis.
    static Quaternion AngleAxis(float degrees, Vector3 axis);

    /// The angle in [0, 360] degrees and unit axis of this rotation; axis is right for (nearly) no rotation.
    void ToAngleAxis(float& degrees, Vector3& axis) const;

    /// The rotation that turns forward to `forward` and up as close to `upwards` as possible. Identity for a zero
    /// forward; when forward is parallel to upwards, the shortest rotation from +z to forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());

    /// The shortest rotation that turns the direction `from` to the direction `to`; identity when either is zero.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);

    /// The rotation whose matrix has the given orthonormal columns (images of right, up and forward).
    static Quaternion FromAxes(Vector3 right, Vector3 up, Vector3 forward);

    /// The opposite rotation; identity for a zero quaternion.
    static Quaternion Inverse(Quaternion q)
    {
        float sqrLength = Dot(q, q);
        if (sqrLength < Mathf::Epsilon)
        {
            return identity();
        }
        float inv = 1.0f / sqrLength;
        return {-q.x * inv, -q.y * inv, -q.z * inv, q.w * inv};
    }

    /// The four-component dot product; ±1 for equal rotations.
    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    /// Angle between the rotations in degrees, [0, 180].
    static float Angle(Quaternion a, Quaternion b);

    /// Spherical interpolation the shortest way round, t clamped to [0, 1]; a normalised lerp when a and b nearly
    /// agree.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

    /// Slerp for any t (beyond 1 it keeps turning the same way).
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);

    /// Normalised linear interpolation the shortest way round, t clamped to [0, 1]; cheaper than Slerp, with an
    /// uneven angular speed.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);

    /// `from` turned towards `to` by at most maxDegreesDelta, never past it.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

    /// q with length 1; identity for a (nearly) zero quaternion.
    static Quaternion Normalize(Quaternion q)
    {
        float length = std::sqrt(Dot(q, q));
        if (length < 1e-30f)
        {
            return identity();
        }
        return {q.x / length, q.y / length, q.z / length, q.w / length};
    }

    Quaternion normalized() const { return Normalize(*this); }

    /// Component by index x y z w [Limit: 0..3]; any other index reads w.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};

/// The rotation b, then a (a * b applied to v is a * (b * v)).
constexpr Quaternion operator*(Quaternion a, Quaternion b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

/// v rotated by the unit quaternion q.
constexpr Vector3 operator*(Quaternion q, Vector3 v)
{
    // v + w t + u x t with u = (x, y, z) and t = 2 u x v: q v q* without building a matrix.
    Vector3 u(q.x, q.y, q.z);
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

/// Whether a and b are the same rotation: |Dot(a, b)| > 1 - 1e-6, so q equals -q, and rotations closer than about
/// 0.16 degrees compare equal.
constexpr bool operator==(Quaternion a, Quaternion b)
{
    return Mathf::Abs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f;
}

constexpr bool operator!=(Quaternion a, Quaternion b)
{
    return !(a == b);
}

/// Writes "(x, y, z, w)".
std::ostream& operator<<(std::ostream& os, Quaternion q);

} // namespace Wistmoor::Platform
