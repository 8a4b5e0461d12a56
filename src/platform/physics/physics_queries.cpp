/*
 * Answers ray and sphere-sweep questions against the Bullet world. Each query first calls
 * EnsureSynced, so that pending component changes count, then hands Bullet a callback and turns
 * the closest hit into a RaycastHit. The callbacks filter by the ObjectTag behind each object:
 * triggers and inert bodies are passed over, and the layer mask given by the caller picks the
 * layers. Neither callback reads the layer matrix or the ignored pairs.
 */
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"

#include <algorithm>

namespace Wistmoor::Platform
{

namespace
{

class RayCallback : public btCollisionWorld::ClosestRayResultCallback
{
public:
    RayCallback(btVector3 from, btVector3 to, int mask)
        : ClosestRayResultCallback(from, to)
        , _mask(mask)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const ObjectTag* tag = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (tag == nullptr || tag->trigger || tag->inert)
        {
            return false;
        }
        // The range test must stand before the shift, which is undefined for a negative count or
        // one of 32 and above. Layer 3 gives the bit value 8, so a mask of 12 (8 + 4) lets it
        // through and a mask of 4 does not.
        return tag->layer >= 0 && tag->layer < 32 && (_mask & (1 << tag->layer)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // For a compound, Bullet reports the child's index as the triangle index with no shape part.
        childIndex = -1;
        // A mesh hit has a real shape part, and its index numbers a triangle. Part 0 with triangle
        // 57 therefore leaves childIndex at -1 instead of naming child 57.
        if (result.m_localShapeInfo != nullptr && result.m_localShapeInfo->m_shapePart == -1)
        {
            childIndex = result.m_localShapeInfo->m_triangleIndex;
        }
        btScalar f = ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        // The base call has already stored the fraction of this hit, so the two are equal here and
        // the child index is kept together with the object it belongs to.
        if (result.m_hitFraction <= m_closestHitFraction)
        {
            closestChild = childIndex;
        }
        return f;
    }

    int childIndex = -1;
    int closestChild = -1;

private:
    int _mask;
};

} // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask)
{
    EnsureSynced();
    Vector3 dir = direction.normalized();
    // The negated comparison also turns away a NaN distance, which a test for maxDistance <= 0
    // would let through. On this path hit is left as it was.
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0))
    {
        return false;
    }
    // Bullet works in single precision: an endless ray is cut at a distance far beyond any level.
    float length = std::min(maxDistance, 1e5f);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * length);
    RayCallback ray(from, to, layerMask);
    _world->rayTest(from, to, ray);
    if (!ray.hasHit())
    {
        return false;
    }
    hit.collider = ColliderOfHit(ray.m_collisionObject, ray.closestChild);
    hit.point = FromBt(ray.m_hitPointWorld);
    hit.normal = FromBt(ray.m_hitNormalWorld.normalized());
    // The fraction runs from 0 at the origin to 1 at the end of the cut ray: a length of 50 and a
    // fraction of 0.25 give a distance of 12.5.
    hit.distance = ray.m_closestHitFraction * length;
    return hit.collider != nullptr;
}

bool PhysicsWorld::SphereCast(Vector3 from, Vector3 to, float radius, int layerMask, const Collider* ignore,
                              RaycastHit& hit)
{
    EnsureSynced();

    class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback
    {
    public:
        SweepCallback(btVector3 a, btVector3 b, int mask, const Collider* ignore, const PhysicsWorld& world)
            : ClosestConvexResultCallback(a, b)
            , _mask(mask)
            , _ignore(ignore)
            , _world(world)
        {
        }

        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const ObjectTag* tag = TagOf(o);
            if (tag == nullptr || tag->trigger || tag->inert || (_mask & (1 << tag->layer)) == 0)
            {
                return false;
            }
            // The tag of a rigid body names its BodyEntry, so this one comparison leaves out the
            // whole compound with the colliders in it, not just the ignored collider.
            if (_ignore != nullptr && _ignore->attachedRigidbody() != nullptr && tag->body != nullptr &&
                tag->body->body == _ignore->attachedRigidbody())
            {
                return false;
            }
            return true;
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
        {
            child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }

        int child = -1;

    private:
        int _mask;
        const Collider* _ignore;
        [[maybe_unused]] const PhysicsWorld& _world;
    };

    // The limit is on the squared length, so a path shorter than 1e-6 units reports no hit, even
    // when the sphere already overlaps something.
    if ((to - from).sqrMagnitude() < 1e-12f)
    {
        return false;
    }
    btSphereShape sphere(std::max(radius, 1e-4f));
    SweepCallback sweep(ToBt(from), ToBt(to), layerMask, ignore, *this);
    btTransform a = PoseOf(from, Quaternion::identity());
    btTransform b = PoseOf(to, Quaternion::identity());
    _world->convexSweepTest(&sphere, a, b, sweep, 0);
    if (!sweep.hasHit())
    {
        return false;
    }
    hit.collider = ColliderOfHit(sweep.m_hitCollisionObject, -1);
    hit.point = FromBt(sweep.m_hitPointWorld);
    hit.normal = FromBt(sweep.m_hitNormalWorld.normalized());
    // This is how far the sphere's centre travels before it touches: a path of 8 and a fraction of
    // 0.5 give 4. The hit point lies on the sphere's surface, not at that centre.
    hit.distance = sweep.m_closestHitFraction * (to - from).magnitude();
    return hit.collider != nullptr;
}

} // namespace Wistmoor::Platform
