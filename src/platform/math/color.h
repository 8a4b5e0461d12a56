#pragma once

#include "platform/math/mathf.h"

#include <iosfwd>

namespace Wistmoor::Platform
{

/// A linear RGBA colour, components nominally in [0, 1] (a = 1 opaque); operators do not clamp.
struct Color
{
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    constexpr Color() = default;

    /// Opaque colour.
    constexpr Color(float r, float g, float b)
        : r(r)
        , g(g)
        , b(b)
    {
    }

    constexpr Color(float r, float g, float b, float a)
        : r(r)
        , g(g)
        , b(b)
        , a(a)
    {
    }

    static constexpr Color white() { return {1, 1, 1, 1}; }

    static constexpr Color black() { return {0, 0, 0, 1}; }

    static constexpr Color red() { return {1, 0, 0, 1}; }

    static constexpr Color green() { return {0, 1, 0, 1}; }

    static constexpr Color blue() { return {0, 0, 1, 1}; }

    /// A slightly warm yellow, (1, 0.92, 0.016).
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }

    static constexpr Color cyan() { return {0, 1, 1, 1}; }

    static constexpr Color magenta() { return {1, 0, 1, 1}; }

    /// (0.5, 0.5, 0.5).
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    static constexpr Color grey() { return gray(); }

    /// Transparent black.
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    /// Component by index, r g b a [Limit: 0..3]; any other index reads a.
    constexpr float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    constexpr float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    /// from + (to - from) * t per component, alpha included, with t clamped to [0, 1].
    static constexpr Color Lerp(Color from, Color to, float t) { return LerpUnclamped(from, to, Mathf::Clamp01(t)); }

    static constexpr Color LerpUnclamped(Color from, Color to, float t)
    {
        return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
    }

    /// Perceived brightness (Rec. 601 weights), ignoring alpha.
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

    constexpr Color& operator+=(Color c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }

    constexpr Color& operator-=(Color c)
    {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        a -= c.a;
        return *this;
    }

    constexpr Color& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }

    constexpr Color& operator*=(Color c)
    {
        r *= c.r;
        g *= c.g;
        b *= c.b;
        a *= c.a;
        return *this;
    }

    constexpr Color& operator/=(float s)
    {
        r /= s;
        g /= s;
        b /= s;
        a /= s;
        return *this;
    }
};

constexpr Color operator+(Color x, Color y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}

constexpr Color operator-(Color x, Color y)
{
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}

/// Component-wise product (tinting), alpha included.
constexpr Color operator*(Color x, Color y)
{
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}

/// Every component, alpha included, times s.
constexpr Color operator*(Color c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}

constexpr Color operator*(float s, Color c)
{
    return c * s;
}

constexpr Color operator/(Color c, float s)
{
    return {c.r / s, c.g / s, c.b / s, c.a / s};
}

/// Approximate: the squared difference of the four components is below 1e-10.
constexpr bool operator==(Color x, Color y)
{
    Color d = x - y;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}

constexpr bool operator!=(Color x, Color y)
{
    return !(x == y);
}

/// Writes "RGBA(r, g, b, a)".
std::ostream& operator<<(std::ostream& os, Color c);

} // namespace Wistmoor::Platform
