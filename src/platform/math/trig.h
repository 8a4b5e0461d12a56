#pragma once

namespace Wistmoor::Platform::Trig
{

// The simulation's trigonometry, the same bit for bit on every target: argument reduction by pi/2 (a four-part
// constant for moderate angles, the bits of 2/pi beyond) and polynomial kernels on [-pi/4, pi/4], each result within
// one unit in the last place. The float forms evaluate in double and round once. The C library's names (sin, sinf,
// sincos, ...) are defined on top of these, so that Bullet and Detour use them too.

/// Sine of an angle in radians; NaN for infinities and NaN.
double Sin(double radians);
double Cos(double radians);
double Tan(double radians);
/// Sine and cosine of one angle with a single reduction.
void SinCos(double radians, double& sine, double& cosine);
/// Inverse sine in [-pi/2, pi/2]; NaN outside [-1, 1].
double Asin(double value);
/// Inverse cosine in [0, pi]; NaN outside [-1, 1].
double Acos(double value);
double Atan(double value);
/// Angle of the point (x, y) in [-pi, pi], with the signs of zeros and infinities honoured.
double Atan2(double y, double x);

float Sin(float radians);
float Cos(float radians);
float Tan(float radians);
void SinCos(float radians, float& sine, float& cosine);
float Asin(float value);
float Acos(float value);
float Atan(float value);
float Atan2(float y, float x);

} // namespace Wistmoor::Platform::Trig
