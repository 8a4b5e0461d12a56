#pragma once

#include "platform/math/mathf.h"

#include <cmath>
#include <iosfwd>

namespace Wistmoor::Platform
{

/// A point or direction in the left-handed world: +x right, +y up, +z forward; units are metres where it is a place.
struct Vector3
{
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vector3() = default;

    constexpr Vector3(float x, float y, float z)
        : x(x)
        , y(y)
        , z(z)
    {
    }

    /// (x, y, 0).
    constexpr Vector3(float x, float y)
        : x(x)
        , y(y)
    {
    }

    static constexpr Vector3 zero() { return {0, 0, 0}; }

    static constexpr Vector3 one() { return {1, 1, 1}; }

    static constexpr Vector3 up() { return {0, 1, 0}; }

    static constexpr Vector3 down() { return {0, -1, 0}; }

    static constexpr Vector3 forward() { return {0, 0, 1}; }

    static constexpr Vector3 back() { return {0, 0, -1}; }

    static constexpr Vector3 right() { return {1, 0, 0}; }

    static constexpr Vector3 left() { return {-1, 0, 0}; }

    static constexpr Vector3 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}; }

    static constexpr Vector3 negativeInfinity()
    {
        return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
    }

    /// Component by index [Limit: 0..2]; any other index reads z.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }

    float magnitude() const { return std::sqrt(sqrMagnitude()); }

    /// This direction with length 1; a vector shorter than 1e-5 gives zero.
    Vector3 normalized() const { return Normalize(*this); }

    /// Makes this vector length 1; one shorter than 1e-5 becomes zero.
    void Normalize() { *this = Normalize(*this); }

    /// v with length 1; a vector shorter than 1e-5 gives zero.
    static Vector3 Normalize(Vector3 v)
    {
        float length = v.magnitude();
        return length > 1e-5f ? Vector3(v.x / length, v.y / length, v.z / length) : zero();
    }

    constexpr Vector3& operator+=(Vector3 v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }

    constexpr Vector3& operator-=(Vector3 v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }

    constexpr Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    constexpr Vector3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    /// The cross product; Cross(right, up) is forward in this left-handed world.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    static float Distance(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude(); }

    /// a + (b - a) * t with t clamped to [0, 1].
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }

    /// v shortened to maxLength if it is longer.
    static Vector3 ClampMagnitude(Vector3 v, float maxLength)
    {
        float sqrLength = v.sqrMagnitude();
        if (sqrLength <= maxLength * maxLength)
        {
            return v;
        }
        float scale = maxLength / std::sqrt(sqrLength);
        return {v.x * scale, v.y * scale, v.z * scale};
    }

    /// Unsigned angle between the directions, degrees in [0, 180]; 0 when either is (nearly) zero.
    static float Angle(Vector3 from, Vector3 to);

    /// Angle from `from` to `to`, degrees in [-180, 180], positive when turning clockwise seen from the tip of axis
    /// (the way Euler angles turn: about up, forward turns towards right).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);

    /// The part of v along onNormal; zero for a zero normal.
    static Vector3 Project(Vector3 v, Vector3 onNormal);

    /// The part of v perpendicular to planeNormal.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);

    /// inDirection mirrored off the plane with unit normal inNormal.
    static constexpr Vector3 Reflect(Vector3 inDirection, Vector3 inNormal)
    {
        float f = -2.0f * Dot(inNormal, inDirection);
        return {f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y, f * inNormal.z + inDirection.z};
    }

    /// Current moved straight towards target by at most maxDistanceDelta (metres), never past it.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);

    /// Current turned towards target by at most maxRadiansDelta (radians) and its length moved towards target's
    /// by at most maxMagnitudeDelta; never past the target.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);

    /// Component-wise product.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

    /// Multiplies this vector component-wise by scale.
    constexpr void Scale(Vector3 scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }

    static constexpr Vector3 Min(Vector3 a, Vector3 b)
    {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }

    static constexpr Vector3 Max(Vector3 a, Vector3 b)
    {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }

    /// Spherical interpolation: the direction turns by angle * t, the length moves linearly; t clamped to [0, 1].
    static Vector3 Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

    /// Slerp for any t.
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);

    /// Critically damped spring from current to target that never passes the target (the result is the target
    /// once it would lie beyond it). smoothTime: roughly the time to reach it, seconds [Limit: >= 0.0001];
    /// maxSpeed: metres per second (one call moves at most about maxSpeed * smoothTime); deltaTime: the elapsed time of
    /// this call, seconds (0 leaves current unchanged). currentVelocity carries the spring's state between calls; start
    /// it at zero.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);

    /// SmoothDamp without a speed limit.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float deltaTime)
    {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, deltaTime);
    }

    /// A unit vector perpendicular to the unit vector n.
    static Vector3 OrthoNormal(Vector3 n);
};

constexpr Vector3 operator+(Vector3 a, Vector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

constexpr Vector3 operator-(Vector3 a, Vector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

constexpr Vector3 operator-(Vector3 v)
{
    return {-v.x, -v.y, -v.z};
}

constexpr Vector3 operator*(Vector3 v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

constexpr Vector3 operator*(float s, Vector3 v)
{
    return {v.x * s, v.y * s, v.z * s};
}

constexpr Vector3 operator/(Vector3 v, float s)
{
    return {v.x / s, v.y / s, v.z / s};
}

/// Approximate: the squared distance between a and b is below 1e-10 (so "has it moved" ignores float noise).
constexpr bool operator==(Vector3 a, Vector3 b)
{
    return (a - b).sqrMagnitude() < 1e-10f;
}

constexpr bool operator!=(Vector3 a, Vector3 b)
{
    return !(a == b);
}

/// Writes "(x, y, z)".
std::ostream& operator<<(std::ostream& os, Vector3 v);

} // namespace Wistmoor::Platform
