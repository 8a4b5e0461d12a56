#pragma once

#include "platform/math/mathf.h"
#include "platform/math/vector3.h"

#include <cmath>
#include <iosfwd>

namespace Wistmoor::Platform
{

/// Four floats: homogeneous points (w = 1) and directions (w = 0), matrix columns, shader parameters.
struct Vector4
{
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr Vector4() = default;

    constexpr Vector4(float x, float y, float z, float w)
        : x(x)
        , y(y)
        , z(z)
        , w(w)
    {
    }

    /// (v.x, v.y, v.z, w): 1 for a point, 0 for a direction.
    constexpr Vector4(Vector3 v, float w)
        : x(v.x)
        , y(v.y)
        , z(v.z)
        , w(w)
    {
    }

    /// (x, y, z): drops w without dividing by it.
    constexpr explicit operator Vector3() const { return {x, y, z}; }

    static constexpr Vector4 zero() { return {0, 0, 0, 0}; }

    static constexpr Vector4 one() { return {1, 1, 1, 1}; }

    /// Component by index [Limit: 0..3]; any other index reads w.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }

    float magnitude() const { return std::sqrt(sqrMagnitude()); }

    /// This vector with length 1; a vector shorter than 1e-5 gives zero.
    Vector4 normalized() const
    {
        float length = magnitude();
        return length > 1e-5f ? Vector4(x / length, y / length, z / length, w / length) : zero();
    }

    /// Makes this vector length 1; one shorter than 1e-5 becomes zero.
    void Normalize() { *this = normalized(); }

    constexpr Vector4& operator+=(Vector4 v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }

    constexpr Vector4& operator-=(Vector4 v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }

    constexpr Vector4& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }

    constexpr Vector4& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }

    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    static float Distance(Vector4 a, Vector4 b)
    {
        return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w).magnitude();
    }

    /// a + (b - a) * t with t clamped to [0, 1].
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }

    /// Component-wise product.
    static constexpr Vector4 Scale(Vector4 a, Vector4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

    static constexpr Vector4 Min(Vector4 a, Vector4 b)
    {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }

    static constexpr Vector4 Max(Vector4 a, Vector4 b)
    {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }
};

constexpr Vector4 operator+(Vector4 a, Vector4 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

constexpr Vector4 operator-(Vector4 a, Vector4 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

constexpr Vector4 operator-(Vector4 v)
{
    return {-v.x, -v.y, -v.z, -v.w};
}

constexpr Vector4 operator*(Vector4 v, float s)
{
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

constexpr Vector4 operator*(float s, Vector4 v)
{
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

constexpr Vector4 operator/(Vector4 v, float s)
{
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}

/// Approximate: the squared distance between a and b is below 1e-10.
constexpr bool operator==(Vector4 a, Vector4 b)
{
    return (a - b).sqrMagnitude() < 1e-10f;
}

constexpr bool operator!=(Vector4 a, Vector4 b)
{
    return !(a == b);
}

/// Writes "(x, y, z, w)".
std::ostream& operator<<(std::ostream& os, Vector4 v);

} // namespace Wistmoor::Platform
