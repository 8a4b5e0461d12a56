// Inertialization: a switch to a new state carries the difference between the old pose and the new one on as an
// offset that dies away like a critically damped spring, so that the pose and its velocity stay continuous while only
// the new state is sampled.
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

bool IsRotationChannel(CurveTarget kind)
{
    return kind == CurveTarget::Rotation || kind == CurveTarget::JointRotation;
}

Quaternion AsQuaternion(const Vector4& v)
{
    return Quaternion(v.x, v.y, v.z, v.w);
}

// The rotation vector (axis times angle in radians) of a unit quaternion, along the shorter way round.
Vector3 Log(Quaternion q)
{
    if (q.w < 0)
    {
        q = Quaternion(-q.x, -q.y, -q.z, -q.w);
    }
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s < 1e-7f)
    {
        return Vector3(2 * q.x, 2 * q.y, 2 * q.z);
    }
    const float angle = 2 * std::atan2(s, q.w);
    return Vector3(q.x, q.y, q.z) * (angle / s);
}

Quaternion Exp(Vector3 v)
{
    const float angle = v.magnitude();
    if (angle < 1e-7f)
    {
        return Quaternion::Normalize(Quaternion(v.x / 2, v.y / 2, v.z / 2, 1));
    }
    const float s = std::sin(angle / 2) / angle;
    return Quaternion(v.x * s, v.y * s, v.z * s, std::cos(angle / 2));
}

// How `to` differs from `from`: a rotation vector for rotations, the plain difference otherwise.
Vector4 Difference(CurveTarget kind, const Vector4& to, const Vector4& from)
{
    if (IsRotationChannel(kind))
    {
        const Vector3 d = Log(AsQuaternion(to) * Quaternion::Inverse(AsQuaternion(from)));
        return Vector4(d.x, d.y, d.z, 0);
    }
    return Vector4(to.x - from.x, to.y - from.y, to.z - from.z, 0);
}

Vector4 AddOffset(CurveTarget kind, const Vector4& value, const Vector4& offset)
{
    if (IsRotationChannel(kind))
    {
        const Quaternion q = Exp(Vector3(offset.x, offset.y, offset.z)) * AsQuaternion(value);
        return Vector4(q.x, q.y, q.z, q.w);
    }
    return Vector4(value.x + offset.x, value.y + offset.y, value.z + offset.z, 0);
}

} // namespace

Vector4 Animator::Inertialize(LayerState& l, std::size_t c, const Vector4& value, const Vector4* entered)
{
    const std::size_t n = _channels.size();
    if (l.lastValue.size() < n)
    {
        l.lastValue.resize(n);
        l.lastVelocity.resize(n);
        l.hasLast.resize(n, 0);
        l.inertiaOffset.resize(n);
        l.inertiaVelocity.resize(n);
    }
    const CurveTarget kind = _channels[c].kind;
    const float dt = static_cast<float>(std::max(_step, 1e-6));
    Vector4 out = value;
    if (l.inertiaStart)
    {
        // The new state starts where the old pose was, moving as it moved.
        const bool known = l.hasLast[c] != 0;
        l.inertiaOffset[c] = known ? Difference(kind, l.lastValue[c], value) : Vector4();
        const Vector4 enteredVelocity = entered != nullptr ? Difference(kind, value, *entered) * (1 / dt) : Vector4();
        l.inertiaVelocity[c] = known ? l.lastVelocity[c] - enteredVelocity : Vector4();
        out = AddOffset(kind, value, l.inertiaOffset[c]);
    }
    else if (l.inertia)
    {
        // The exact step of a critically damped spring towards 0 whose offset halves about every half-life.
        const float y = 2 * 0.69314718f / std::max(l.inertiaHalfLife, 1e-4f);
        const Vector4 x0 = l.inertiaOffset[c];
        const Vector4 v0 = l.inertiaVelocity[c];
        const Vector4 j1 = v0 + x0 * y;
        const float decay = std::exp(-y * dt);
        l.inertiaOffset[c] = (x0 + j1 * dt) * decay;
        l.inertiaVelocity[c] = (v0 - j1 * (y * dt)) * decay;
        out = AddOffset(kind, value, l.inertiaOffset[c]);
    }
    l.lastVelocity[c] = l.hasLast[c] != 0 ? Difference(kind, out, l.lastValue[c]) * (1 / dt) : Vector4();
    l.lastValue[c] = out;
    l.hasLast[c] = 1;
    return out;
}

} // namespace Wistmoor::Platform
