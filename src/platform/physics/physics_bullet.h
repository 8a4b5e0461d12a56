#pragma once

// Private to the physics module: conversions between the engine's values and Bullet's, and the keys and tags
// that lead from a Bullet object back to its collider or body.

#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <utility>

namespace Wistmoor::Platform
{

inline btVector3 ToBt(Vector3 v)
{
    return {v.x, v.y, v.z};
}

inline Vector3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

inline btQuaternion ToBt(Quaternion q)
{
    return {q.x, q.y, q.z, q.w};
}

inline Quaternion FromBt(const btQuaternion& q)
{
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}

inline btTransform PoseOf(Vector3 p, Quaternion q)
{
    return btTransform(ToBt(q), ToBt(p));
}

inline std::pair<std::uint64_t, std::uint64_t> PairKey(const Object& a, const Object& b)
{
    auto x = a.instanceId();
    auto y = b.instanceId();
    return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

inline const ObjectTag* TagOf(const btCollisionObject* o)
{
    return o != nullptr ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

// World pose of a collider: the object's position moved by the scaled centre, the object's rotation.
inline void ColliderPose(const Collider& c, Vector3& position, Quaternion& rotation)
{
    position = c.transform().TransformPoint(c.center);
    rotation = c.transform().rotation();
}

} // namespace Wistmoor::Platform
