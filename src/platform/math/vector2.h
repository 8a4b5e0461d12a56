#pragma once

#include "platform/math/mathf.h"
#include "platform/math/trig.h"
#include "platform/math/vector3.h"

#include <cmath>
#include <iosfwd>

namespace Wistmoor::Platform
{

/// A point or direction in a plane: screen and interface positions (+x right, +y up), joystick input, texture
/// coordinates.
struct Vector2
{
    float x = 0;
    float y = 0;

    constexpr Vector2() = default;

    constexpr Vector2(float x, float y)
        : x(x)
        , y(y)
    {
    }

    /// (v.x, v.y): drops z.
    constexpr explicit Vector2(Vector3 v)
        : x(v.x)
        , y(v.y)
    {
    }

    /// (x, y, 0).
    constexpr explicit operator Vector3() const { return {x, y, 0.0f}; }

    static constexpr Vector2 zero() { return {0, 0}; }

    static constexpr Vector2 one() { return {1, 1}; }

    static constexpr Vector2 up() { return {0, 1}; }

    static constexpr Vector2 down() { return {0, -1}; }

    static constexpr Vector2 right() { return {1, 0}; }

    static constexpr Vector2 left() { return {-1, 0}; }

    /// Component by index [Limit: 0..1]; any other index reads y.
    constexpr float& operator[](int i) { return i == 0 ? x : y; }

    constexpr float operator[](int i) const { return i == 0 ? x : y; }

    constexpr float sqrMagnitude() const { return x * x + y * y; }

    float magnitude() const { return std::sqrt(sqrMagnitude()); }

    /// This direction with length 1; a vector shorter than 1e-5 gives zero.
    Vector2 normalized() const
    {
        float length = magnitude();
        return length > 1e-5f ? Vector2(x / length, y / length) : zero();
    }

    /// Makes this vector length 1; one shorter than 1e-5 becomes zero.
    void Normalize() { *this = normalized(); }

    constexpr Vector2& operator+=(Vector2 v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }

    constexpr Vector2& operator-=(Vector2 v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }

    constexpr Vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }

    constexpr Vector2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

    static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }

    /// a + (b - a) * t with t clamped to [0, 1].
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    /// Unsigned angle between the directions, degrees in [0, 180]; 0 when either is (nearly) zero.
    static float Angle(Vector2 from, Vector2 to)
    {
        if (from.sqrMagnitude() * to.sqrMagnitude() < 1e-15f)
        {
            return 0.0f;
        }
        return std::fabs(Trig::Atan2(from.x * to.y - from.y * to.x, Dot(from, to))) * Mathf::Rad2Deg;
    }

    /// Angle from `from` to `to`, degrees in [-180, 180], positive counter-clockwise (right towards up).
    static float SignedAngle(Vector2 from, Vector2 to)
    {
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }

    /// v shortened to maxLength if it is longer.
    static Vector2 ClampMagnitude(Vector2 v, float maxLength)
    {
        float sqrLength = v.sqrMagnitude();
        if (sqrLength <= maxLength * maxLength)
        {
            return v;
        }
        float scale = maxLength / std::sqrt(sqrLength);
        return {v.x * scale, v.y * scale};
    }

    /// Current moved straight towards target by at most maxDistanceDelta, never past it.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
    {
        Vector2 toTarget(target.x - current.x, target.y - current.y);
        float sqrDistance = toTarget.sqrMagnitude();
        if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
        {
            return target;
        }
        float scale = maxDistanceDelta / std::sqrt(sqrDistance);
        return {current.x + toTarget.x * scale, current.y + toTarget.y * scale};
    }

    /// Component-wise product.
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

    /// Multiplies this vector component-wise by scale.
    constexpr void Scale(Vector2 scale)
    {
        x *= scale.x;
        y *= scale.y;
    }

    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }

    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }

    /// The direction turned 90 degrees counter-clockwise: (-y, x).
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }

    /// inDirection mirrored off the line with unit normal inNormal.
    static constexpr Vector2 Reflect(Vector2 inDirection, Vector2 inNormal)
    {
        float f = -2.0f * Dot(inNormal, inDirection);
        return {f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y};
    }

    /// Vector3::SmoothDamp in the plane: a critically damped spring that never passes the target; deltaTime in
    /// seconds.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime)
    {
        Vector3 velocity(currentVelocity.x, currentVelocity.y, 0.0f);
        Vector2 result(
            Vector3::SmoothDamp(Vector3(current), Vector3(target), velocity, smoothTime, maxSpeed, deltaTime));
        currentVelocity = Vector2(velocity);
        return result;
    }

    /// SmoothDamp without a speed limit.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float deltaTime)
    {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, deltaTime);
    }
};

constexpr Vector2 operator+(Vector2 a, Vector2 b)
{
    return {a.x + b.x, a.y + b.y};
}

constexpr Vector2 operator-(Vector2 a, Vector2 b)
{
    return {a.x - b.x, a.y - b.y};
}

constexpr Vector2 operator-(Vector2 v)
{
    return {-v.x, -v.y};
}

constexpr Vector2 operator*(Vector2 v, float s)
{
    return {v.x * s, v.y * s};
}

constexpr Vector2 operator*(float s, Vector2 v)
{
    return {v.x * s, v.y * s};
}

/// Component-wise product.
constexpr Vector2 operator*(Vector2 a, Vector2 b)
{
    return {a.x * b.x, a.y * b.y};
}

constexpr Vector2 operator/(Vector2 v, float s)
{
    return {v.x / s, v.y / s};
}

/// Component-wise quotient.
constexpr Vector2 operator/(Vector2 a, Vector2 b)
{
    return {a.x / b.x, a.y / b.y};
}

/// Approximate: the squared distance between a and b is below 1e-10.
constexpr bool operator==(Vector2 a, Vector2 b)
{
    return (a - b).sqrMagnitude() < 1e-10f;
}

constexpr bool operator!=(Vector2 a, Vector2 b)
{
    return !(a == b);
}

/// Writes "(x, y)".
std::ostream& operator<<(std::ostream& os, Vector2 v);

} // namespace Wistmoor::Platform
