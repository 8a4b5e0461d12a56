/*
 * Decides which collider pairs may meet, and refreshes Bullet's pairs when those rules change. The
 * state behind it is a bit matrix of 32 layers and a set of ignored collider pairs, both read by
 * PairAllowed. The broadphase filter asks it about contacts, while trigger tests and move sweeps
 * ask it directly. Bullet consults the filter when a pair forms, not on every step, so a changed
 * rule takes hold only after the affected objects are added to the world again.
 */
#include "platform/core/log.h"
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"

namespace Wistmoor::Platform
{

namespace
{

// Pairs are decided by the layer matrix, the ignored pairs and the trigger flag; Bullet's own group/mask bits
// are left at their defaults.
class LayerFilter : public btOverlapFilterCallback
{
public:
    explicit LayerFilter(const PhysicsWorld& world)
        : _world(world)
    {
    }

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        const ObjectTag* a = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectTag* b = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // Without a tag there is no layer or collider to judge by, so such an object may meet
        // everything.
        if (a == nullptr || b == nullptr)
        {
            return true;
        }
        // Triggers find their overlaps in their own pass after the step; they never make contacts.
        if (a->trigger || b->trigger || a->inert || b->inert)
        {
            return false;
        }
        // Static and kinematic objects never touch each other.
        const auto* oa = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* ob = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject())
        {
            return false;
        }
        return _world.PairAllowed(*a, *b);
    }

private:
    const PhysicsWorld& _world;
};

} // namespace

std::unique_ptr<btOverlapFilterCallback> MakeLayerFilter(const PhysicsWorld& world)
{
    return std::make_unique<LayerFilter>(world);
}

// Row `a` has one bit for each layer it meets: if bit 2 of row 0 is clear, layers 0 and 2 pass
// through each other. Layers outside 0..31 have no row and count as colliding, which also keeps
// the index and the shift in range.
bool PhysicsWorld::LayersCollide(int a, int b) const
{
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
    {
        return true;
    }
    return (_layerMatrix[static_cast<std::size_t>(a)] & (1u << b)) != 0;
}

bool PhysicsWorld::PairAllowed(const ObjectTag& a, const ObjectTag& b) const
{
    if (!LayersCollide(a.layer, b.layer))
    {
        return false;
    }
    // This runs for each candidate pair, so the collider lists below are built only when some pair
    // is ignored at all.
    if (_ignoredPairs.empty())
    {
        return true;
    }
    // A body's compound holds several colliders: the pair is ignored when any two of them are.
    auto collidersOf = [](const ObjectTag& t)
    {
        std::vector<const Collider*> out;
        if (t.collider != nullptr)
        {
            out.push_back(t.collider->collider);
        }
        if (t.body != nullptr)
        {
            for (const ColliderEntry* c : t.body->children)
            {
                out.push_back(c->collider);
            }
        }
        return out;
    };
    for (const Collider* x : collidersOf(a))
    {
        for (const Collider* y : collidersOf(b))
        {
            if (_ignoredPairs.count(PairKey(*x, *y)) != 0)
            {
                return false;
            }
        }
    }
    return true;
}

void PhysicsWorld::Readd(btCollisionObject& object)
{
    // A new broadphase proxy finds its pairs again; an existing pair would otherwise outlive a filter change.
    if (auto* rigid = btRigidBody::upcast(&object))
    {
        // Rigid bodies need their own calls, because the dynamics world also keeps them in lists
        // that plain collision objects are not in.
        _world->removeRigidBody(rigid);
        _world->addRigidBody(rigid);
    }
    else
    {
        _world->removeCollisionObject(&object);
        _world->addCollisionObject(&object);
    }
}

// A collider can have an object of its own, be part of a body's compound, or both, and each Bullet
// object has its own pairs to refresh. One without an entry has nothing in the world yet.
void PhysicsWorld::ReaddAllOf(const Collider& c)
{
    if (c._entry == nullptr)
    {
        return;
    }
    if (c._entry->object)
    {
        Readd(*c._entry->object);
    }
    if (c._entry->inBody != nullptr && c._entry->inBody->rigid)
    {
        Readd(*c._entry->inBody->rigid);
    }
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    auto key = PairKey(a, b);
    bool was = _ignoredPairs.count(key) != 0;
    if (was == ignore)
    {
        return;
    }
    if (ignore)
    {
        _ignoredPairs.insert(key);
    }
    else
    {
        _ignoredPairs.erase(key);
    }
    EnsureSynced();
    // One side is enough: taking out `a` drops its pairs with `b` as well, and adding it asks the
    // filter again. The set must already be changed by then.
    ReaddAllOf(a);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const
{
    return _ignoredPairs.count(PairKey(a, b)) != 0;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore)
{
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
    {
        Log::Error("Physics.IgnoreLayerCollision: layers are 0..31; got " + std::to_string(a) + " and " +
                   std::to_string(b) + ".");
        return;
    }
    auto ua = static_cast<std::size_t>(a);
    auto ub = static_cast<std::size_t>(b);
    if (ignore)
    {
        // Both rows change so that the order of the layers never matters: ignoring 3 and 5 clears
        // bit 5 of row 3 and bit 3 of row 5.
        _layerMatrix[ua] &= ~(1u << b);
        _layerMatrix[ub] &= ~(1u << a);
    }
    else
    {
        _layerMatrix[ua] |= 1u << b;
        _layerMatrix[ub] |= 1u << a;
    }
    for (auto& e : _colliders)
    {
        if (e->layer == a || e->layer == b)
        {
            ReaddAllOf(*e->collider);
        }
    }
}

} // namespace Wistmoor::Platform
