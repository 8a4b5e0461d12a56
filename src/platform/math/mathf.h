#pragma once

#include "platform/math/trig.h"

#include <climits>
#include <cmath>
#include <concepts>
#include <limits>

namespace Wistmoor::Platform
{

/// Scalar math on 32-bit floats: constants, clamps, interpolation, angles in degrees, rounding and smoothing.
struct Mathf
{
    static constexpr float PI = 3.14159265358979323846f;

    /// Multiply degrees by this to get radians.
    static constexpr float Deg2Rad = PI / 180.0f;

    /// Multiply radians by this to get degrees.
    static constexpr float Rad2Deg = 180.0f / PI;

    /// The smallest positive float (a denormal); for tolerant comparisons use Approximately.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    //--- Clamping, minimum, maximum, sign
    // The int overloads take ints only, so that a call mixing a float with int literals picks the float overload
    // instead of being ambiguous.

    /// Value limited to [min, max]; min wins when min > max.
    static constexpr float Clamp(float value, float min, float max)
    {
        return value < min ? min : (value > max ? max : value);
    }

    /// Value limited to [min, max]; min wins when min > max.
    template <std::same_as<int> Int>
    static constexpr int Clamp(Int value, Int min, Int max)
    {
        return value < min ? min : (value > max ? max : value);
    }

    /// Value limited to [0, 1].
    static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    static constexpr float Min(float a, float b) { return a < b ? a : b; }

    template <std::same_as<int> Int>
    static constexpr int Min(Int a, Int b)
    {
        return a < b ? a : b;
    }

    static constexpr float Max(float a, float b) { return a > b ? a : b; }

    template <std::same_as<int> Int>
    static constexpr int Max(Int a, Int b)
    {
        return a > b ? a : b;
    }

    static constexpr float Abs(float f) { return f < 0.0f ? -f : f; }

    template <std::same_as<int> Int>
    static constexpr int Abs(Int i)
    {
        return i < 0 ? -i : i;
    }

    /// 1 for zero and positive values, -1 for negative ones.
    static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

    //--- Interpolation

    /// a + (b - a) * t with t clamped to [0, 1].
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

    /// a + (b - a) * t for any t.
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

    /// Where value lies between a and b, in [0, 1]; 0 when a == b.
    static constexpr float InverseLerp(float a, float b, float value)
    {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }

    /// Current moved towards target by at most maxDelta, never past it; a negative maxDelta moves away.
    static constexpr float MoveTowards(float current, float target, float maxDelta)
    {
        return Abs(target - current) <= maxDelta ? target : current + Sign(target - current) * maxDelta;
    }

    /// Critically damped spring from current to target that never passes the target.
    /// smoothTime: roughly the time to reach it, seconds [Limit: >= 0.0001]; maxSpeed: units per second (the
    /// spring aims at most maxSpeed * smoothTime ahead, so one call moves no further than that); deltaTime: the elapsed
    /// time of this call, seconds (0 leaves current unchanged). currentVelocity carries the spring's state between
    /// calls; start it at 0.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);

    /// SmoothDamp without a speed limit.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime)
    {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
    }

    /// SmoothDamp of an angle in degrees, taking the short way round; the result is not wrapped.
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                                 float deltaTime)
    {
        return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, maxSpeed,
                          deltaTime);
    }

    //--- Angles in degrees

    /// Shortest signed difference target - current, in (-180, 180].
    static float DeltaAngle(float current, float target)
    {
        float delta = Repeat(target - current, 360.0f);
        return delta > 180.0f ? delta - 360.0f : delta;
    }

    /// Lerp of angles the short way round, t clamped to [0, 1]; the result is not wrapped.
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

    /// MoveTowards for angles, the short way round; the result is not wrapped.
    static float MoveTowardsAngle(float current, float target, float maxDelta)
    {
        float delta = DeltaAngle(current, target);
        if (-maxDelta < delta && delta < maxDelta)
        {
            return target;
        }
        return MoveTowards(current, current + delta, maxDelta);
    }

    //--- Periodic functions

    /// t wrapped into [0, length]; 0 for length <= 0.
    static float Repeat(float t, float length)
    {
        if (!(length > 0.0f))
        {
            return 0.0f;
        }
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }

    /// t bounced between 0 and length: 0, 1, ..., length, ..., 1, 0, ...
    static float PingPong(float t, float length)
    {
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }

    //--- Comparison

    /// Whether a and b are equal up to a relative tolerance of 1e-6 (and a tiny absolute one near zero).
    static constexpr bool Approximately(float a, float b)
    {
        return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }

    //--- Functions of the standard library, on floats

    static float Sqrt(float f) { return std::sqrt(f); }

    /// Sine of an angle in radians.
    static float Sin(float radians) { return Trig::Sin(radians); }

    static float Cos(float radians) { return Trig::Cos(radians); }

    static float Tan(float radians) { return Trig::Tan(radians); }

    /// Inverse sine in radians; NaN outside [-1, 1].
    static float Asin(float f) { return Trig::Asin(f); }

    static float Acos(float f) { return Trig::Acos(f); }

    static float Atan(float f) { return Trig::Atan(f); }

    /// Angle in radians of the point (x, y), in [-PI, PI].
    static float Atan2(float y, float x) { return Trig::Atan2(y, x); }

    static float Pow(float f, float p) { return std::pow(f, p); }

    static float Exp(float power) { return std::exp(power); }

    /// Natural logarithm.
    static float Log(float f) { return std::log(f); }

    /// Logarithm of f in base p.
    static float Log(float f, float p) { return std::log(f) / std::log(p); }

    static float Log10(float f) { return std::log10(f); }

    //--- Rounding

    static float Floor(float f) { return std::floor(f); }

    static float Ceil(float f) { return std::ceil(f); }

    /// Nearest integer, halves to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -1.5 -> -2.
    static float Round(float f)
    {
        // Exact in float for every input, and independent of the floating-point rounding mode.
        float floor = std::floor(f);
        float fraction = f - floor;
        if (fraction > 0.5f || (fraction == 0.5f && std::fmod(floor, 2.0f) != 0.0f))
        {
            return floor + 1.0f;
        }
        return floor;
    }

    /// Floor as an int, saturating at the int range; NaN gives 0.
    static int FloorToInt(float f) { return ToIntSaturated(std::floor(f)); }

    /// Ceil as an int, saturating at the int range; NaN gives 0.
    static int CeilToInt(float f) { return ToIntSaturated(std::ceil(f)); }

    /// Round (halves to even) as an int, saturating at the int range; NaN gives 0.
    static int RoundToInt(float f) { return ToIntSaturated(Round(f)); }

private:
    // A float outside the int range converts with undefined behaviour, so the range is checked first.
    static int ToIntSaturated(float integral)
    {
        if (std::isnan(integral))
        {
            return 0;
        }
        if (integral <= -2147483648.0f)
        {
            return INT_MIN;
        }
        if (integral >= 2147483648.0f)
        {
            return INT_MAX;
        }
        return static_cast<int>(integral);
    }
};

} // namespace Wistmoor::Platform
