/*
 * Carries out the position and rotation requested for a body, clearing each request as it is taken
 * so that it applies once. Rotation comes first, because the sweep uses the turned pose. A
 * kinematic body jumps to its target. A dynamic body with a single convex collider is swept there,
 * held back by static and kinematic solids and led along them; with other shapes it goes straight
 * to the target.
 */
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"

namespace Wistmoor::Platform
{

namespace
{

// Sweeps against static and kinematic solids in the way of a move; surfaces the move leaves or slides along are
// not in the way, so a body resting on the floor can move along it.
class SlideCallback : public btCollisionWorld::ClosestConvexResultCallback
{
public:
    SlideCallback(const PhysicsWorld& world, const btCollisionObject* self, const ObjectTag& selfTag, btVector3 from,
                  btVector3 to)
        : ClosestConvexResultCallback(from, to)
        , _world(world)
        , _self(self)
        , _selfTag(selfTag)
        , _direction((to - from).normalized())
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other == _self || !other->isStaticOrKinematicObject())
        {
            return false;
        }
        const ObjectTag* tag = TagOf(other);
        if (tag == nullptr || tag->trigger || tag->inert)
        {
            return false;
        }
        return _world.PairAllowed(_selfTag, *tag);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // The normal points out of the obstacle, so only a negative dot product blocks. Moving
        // along (1, 0, 0), a floor with normal (0, 1, 0) gives 0 and is passed over, while a wall
        // with normal (-1, 0, 0) gives -1 and is recorded.
        if (normal.dot(_direction) >= -1e-4f)
        {
            return 1;
        }
        result.m_hitNormalLocal = normal;
        return ClosestConvexResultCallback::addSingleResult(result, true);
    }

private:
    const PhysicsWorld& _world;
    const btCollisionObject* _self;
    const ObjectTag& _selfTag;
    btVector3 _direction;
};

} // namespace

void PhysicsWorld::ApplyMoves(BodyEntry& b, float)
{
    btRigidBody& rigid = *b.rigid;
    if (b.hasMoveRotation)
    {
        b.hasMoveRotation = false;
        btTransform pose = rigid.getWorldTransform();
        pose.setRotation(ToBt(b.moveRotation));
        rigid.setWorldTransform(pose);
    }
    if (!b.hasMovePosition)
    {
        return;
    }
    b.hasMovePosition = false;
    btTransform pose = rigid.getWorldTransform();
    btVector3 start = pose.getOrigin();
    btVector3 target = ToBt(b.movePosition);
    if (b.body->isKinematic)
    {
        pose.setOrigin(target);
        rigid.setWorldTransform(pose);
        _world->updateSingleAabb(&rigid);
        return;
    }
    // A locked axis has factor 0: with factors (1, 0, 1), a move of (2, 3, 1) becomes (2, 0, 1).
    btVector3 remaining = (target - start) * rigid.getLinearFactor();
    btVector3 position = start;
    const auto* convex = b.children.size() == 1 && b.children.front()->shape->isConvex()
                             ? static_cast<const btConvexShape*>(b.children.front()->shape.get())
                             : nullptr;
    // A small gap kept from what stops the move, so that the body never starts the next sweep inside it.
    const btScalar skin = 0.005f;
    // Each pass advances to the next obstacle and turns the rest of the move along it. Four passes
    // bound the work in corners; what is left after them is dropped.
    for (int i = 0; i < 4 && convex != nullptr && remaining.length2() > 1e-12f; ++i)
    {
        btTransform from = pose;
        from.setOrigin(position);
        btTransform to = pose;
        to.setOrigin(position + remaining);
        // The swept shape may sit away from the body's origin, so its local pose is applied here,
        // while `position` remains the body's own.
        from = from * b.children.front()->local;
        to = to * b.children.front()->local;
        SlideCallback sweep(*this, &rigid, b.tag, from.getOrigin(), to.getOrigin());
        _world->convexSweepTest(convex, from, to, sweep, 0);
        if (!sweep.hasHit())
        {
            position += remaining;
            remaining.setZero();
            break;
        }
        btScalar length = remaining.length();
        // With a length of 2 and a hit at 0.5, the body moves 1 - 0.005 = 0.995, so `safe` is
        // 0.4975. The max keeps a hit nearer than the skin from pushing it backward.
        btScalar safe = std::max<btScalar>(0, sweep.m_closestHitFraction * length - skin) / length;
        position += remaining * safe;
        btVector3 left = remaining * (1 - safe);
        btVector3 n = sweep.m_hitNormalWorld.normalized();
        // Removes the part that goes into the surface: (1, -1, 0) left over on a floor becomes (1,
        // 0, 0). The factor is applied again because a slanted normal can bring a locked axis
        // back.
        remaining = (left - n * left.dot(n)) * rigid.getLinearFactor();
    }
    if (convex == nullptr)
    {
        position += remaining;
    }
    pose.setOrigin(position);
    rigid.setWorldTransform(pose);
    rigid.setInterpolationWorldTransform(pose);
    _world->updateSingleAabb(&rigid);
}

} // namespace Wistmoor::Platform
