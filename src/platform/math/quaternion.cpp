#include "platform/math/quaternion.h"

#include "platform/math/trig.h"

#include <ostream>

namespace Wistmoor::Platform
{

namespace
{

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

// An angle in degrees wrapped into [0, 360) as a float: a tiny negative angle would round to 360 after adding 360.
float WrapDegrees(double degrees)
{
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0)
    {
        wrapped += 360.0;
    }
    // Adding 0 turns -0 into 0.
    float result = static_cast<float>(wrapped) + 0.0f;
    return result >= 360.0f ? 0.0f : result;
}

} // namespace

Quaternion Quaternion::Euler(float x, float y, float z)
{
    // Double precision keeps angles of many turns accurate; the product qy * qx * qz is written out.
    const double hx = x * kDeg2Rad * 0.5;
    const double hy = y * kDeg2Rad * 0.5;
    const double hz = z * kDeg2Rad * 0.5;
    const double cx = Trig::Cos(hx), sx = Trig::Sin(hx);
    const double cy = Trig::Cos(hy), sy = Trig::Sin(hy);
    const double cz = Trig::Cos(hz), sz = Trig::Sin(hz);
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const
{
    // With R = Ry Rx Rz: R12 = -sin x, (R10, R11) = cos x (sin z, cos z), (R02, R22) = cos x (sin y, cos y).
    // Double precision from the normalised float quaternion lets the decomposition hold right up to the poles.
    double qx = x, qy = y, qz = z, qw = w;
    const double length = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (length < 1e-30)
    {
        return Vector3::zero();
    }
    qx /= length;
    qy /= length;
    qz /= length;
    qw /= length;
    const double r12 = 2.0 * (qy * qz - qw * qx);
    const double r10 = 2.0 * (qx * qy + qw * qz);
    const double r11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double cosX = std::sqrt(r10 * r10 + r11 * r11);
    const double angleX = Trig::Atan2(-r12, cosX);
    double angleY;
    double angleZ;
    if (cosX > 1e-9)
    {
        const double r02 = 2.0 * (qx * qz + qw * qy);
        const double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);
        angleY = Trig::Atan2(r02, r22);
        angleZ = Trig::Atan2(r10, r11);
    }
    else
    {
        // At the poles y and z turn about the same world axis; put all of it into y. With z = 0, R00 = cos y and
        // R20 = -sin y.
        const double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
        const double r20 = 2.0 * (qx * qz - qw * qy);
        angleY = Trig::Atan2(-r20, r00);
        angleZ = 0.0;
    }
    return {WrapDegrees(angleX * kRad2Deg), WrapDegrees(angleY * kRad2Deg), WrapDegrees(angleZ * kRad2Deg)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis)
{
    float length = axis.magnitude();
    if (length < 1e-6f)
    {
        return identity();
    }
    const double half = degrees * kDeg2Rad * 0.5;
    const float s = static_cast<float>(Trig::Sin(half)) / length;
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(Trig::Cos(half))};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const
{
    Quaternion q = normalized();
    float sinHalf = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (sinHalf < 1e-7f)
    {
        degrees = 0.0f;
        axis = Vector3::right();
        return;
    }
    // atan2 stays accurate for small angles, where acos(w) loses half its digits.
    degrees = 2.0f * Trig::Atan2(sinHalf, q.w) * Mathf::Rad2Deg;
    axis = Vector3(q.x / sinHalf, q.y / sinHalf, q.z / sinHalf);
}

Quaternion Quaternion::FromAxes(Vector3 right, Vector3 up, Vector3 forward)
{
    // The matrix has columns right, up, forward; m[row][col]. Start from the largest diagonal term so that the
    // square root is never of a small, cancelled number.
    const float m00 = right.x, m01 = up.x, m02 = forward.x;
    const float m10 = right.y, m11 = up.y, m12 = forward.y;
    const float m20 = right.z, m21 = up.z, m22 = forward.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    else if (m00 > m11 && m00 > m22)
    {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    else if (m11 > m22)
    {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    else
    {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Vector3 f = forward.normalized();
    if (f == Vector3::zero())
    {
        return identity();
    }
    Vector3 r = Vector3::Cross(upwards, f);
    // Below this the right axis is mostly rounding noise (forward within about 0.001 degrees of up).
    if (r.sqrMagnitude() < 1e-10f * upwards.sqrMagnitude() || upwards.sqrMagnitude() < 1e-20f)
    {
        return FromToRotation(Vector3::forward(), f);
    }
    // Near the parallel case the cross product has lost digits and is not quite perpendicular to forward.
    r = (r - f * Vector3::Dot(r, f)).normalized();
    return FromAxes(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to)
{
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a == Vector3::zero() || b == Vector3::zero())
    {
        return identity();
    }
    float dot = Vector3::Dot(a, b);
    if (dot < -1.0f + 1e-6f)
    {
        // Opposite directions: half a turn about an axis perpendicular to `from`, preferring up so that a flat
        // direction turns about the vertical.
        Vector3 axis = Vector3::ProjectOnPlane(Vector3::up(), a);
        if (axis.sqrMagnitude() < 1e-6f)
        {
            axis = Vector3::ProjectOnPlane(Vector3::right(), a);
        }
        axis.Normalize();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // The half-way quaternion: (a x b, 1 + a.b) normalised has half the angle between a and b.
    Vector3 c = Vector3::Cross(a, b);
    return Quaternion(c.x, c.y, c.z, 1.0f + dot).normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    float dot = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
    return dot > 1.0f - 1e-6f ? 0.0f : Trig::Acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    float dot = Dot(a, b);
    // q and -q are the same rotation; flipping b takes the short way round.
    if (dot < 0.0f)
    {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    float wa;
    float wb;
    if (dot > 0.9995f)
    {
        // sin(angle) is nearly 0 here; the straight lerp is within float noise of the arc.
        wa = 1.0f - t;
        wb = t;
    }
    else
    {
        float angle = Trig::Acos(dot);
        float invSin = 1.0f / Trig::Sin(angle);
        wa = Trig::Sin((1.0f - t) * angle) * invSin;
        wb = Trig::Sin(t * angle) * invSin;
    }
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    t = Mathf::Clamp01(t);
    float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    float wa = 1.0f - t;
    float wb = t * sign;
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
{
    float angle = Angle(from, to);
    if (angle == 0.0f)
    {
        return to;
    }
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

std::ostream& operator<<(std::ostream& os, Quaternion q)
{
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

} // namespace Wistmoor::Platform
