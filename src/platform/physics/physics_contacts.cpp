/*
 * Turns the overlaps found by Bullet into collision and trigger calls on components. The two
 * collecting methods each build a map of the collider pairs that touch now, keyed by ordered
 * instance ids, compare it with the pairs remembered from the pass before, and append one pending
 * call for each side of a pair. Dispatch then delivers the calls in list order. Collecting must be
 * finished before delivery starts, because receivers may end colliders while manifolds or entries
 * would still be walked; for the same reason pending calls hold Refs that are resolved again at
 * delivery.
 */
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene.h"

#include <algorithm>

namespace Wistmoor::Platform
{

// An object made for one collider answers directly. For a body's compound the child index picks
// the collider, so `children` has to keep the order of the compound's shapes. The index is
// clamped: with three children, -1 gives child 0 and 5 gives child 2. Null means that no collider
// can be named, and callers skip the hit.
Collider* PhysicsWorld::ColliderOfHit(const btCollisionObject* object, int childIndex) const
{
    const ObjectTag* tag = TagOf(object);
    if (tag == nullptr)
    {
        return nullptr;
    }
    if (tag->collider != nullptr)
    {
        return tag->collider->collider;
    }
    if (tag->body != nullptr && !tag->body->children.empty())
    {
        auto i = static_cast<std::size_t>(std::max(childIndex, 0));
        return tag->body->children[std::min(i, tag->body->children.size() - 1)]->collider;
    }
    return nullptr;
}

void PhysicsWorld::CollectCollisions(std::vector<PendingCall>& calls)
{
    struct Touch
    {
        Collider* a;
        Collider* b;
        std::vector<ContactPoint> points;
    };

    std::map<std::pair<std::uint64_t, std::uint64_t>, Touch> now;
    int count = _dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i)
    {
        btPersistentManifold* m = _dispatcher->getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j)
        {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet keeps contact points while shapes are still slightly apart. A gap of up to
            // 0.01 counts as touching; a manifold with only wider gaps adds no pair.
            if (pt.getDistance() > 0.01f)
            {
                continue;
            }
            Collider* a = ColliderOfHit(m->getBody0(), pt.m_index0);
            Collider* b = ColliderOfHit(m->getBody1(), pt.m_index1);
            if (a == nullptr || b == nullptr || a == b)
            {
                continue;
            }
            auto key = PairKey(*a, *b);
            // A pair can have many points, and more than one manifold. The first accepted point
            // decides which collider is `a`; later ones join the same entry even when their
            // manifold names the two the other way round.
            auto [it, added] = now.try_emplace(key, Touch{a, b, {}});
            ContactPoint cp;
            cp.point = FromBt(pt.getPositionWorldOnB());
            // Bullet's normal on B points from B toward A.
            cp.normal = FromBt(pt.m_normalWorldOnB);
            cp.separation = pt.getDistance();
            // Normals in an entry all point toward its `a`. If the entry began as (A, B) and this
            // manifold has (B, A), its normal points toward B and has to be turned.
            if (it->second.a != a)
            {
                cp.normal = cp.normal * -1.0f;
            }
            it->second.points.push_back(cp);
        }
    }
    std::set<std::pair<std::uint64_t, std::uint64_t>> touching;
    for (auto& [key, touch] : now)
    {
        touching.insert(key);
        // Only a pair that was not touching in the last pass is reported. A lasting contact stays
        // silent but is still put in `touching`, or it would count as new next time.
        if (_touching.count(key) != 0)
        {
            continue;
        }
        Rigidbody* ra = touch.a->attachedRigidbody();
        Rigidbody* rb = touch.b->attachedRigidbody();
        Vector3 va = ra != nullptr ? ra->velocity() : Vector3::zero();
        Vector3 vb = rb != nullptr ? rb->velocity() : Vector3::zero();
        PendingCall forA{PendingCall::Kind::CollisionEnter, Ref<Collider>(touch.a), Ref<Collider>(touch.b), {}};
        // Each side hears the other's velocity as seen from itself, and a collider without a body
        // counts as resting. If A moves at (3, 0, 0) into a static B, A gets (-3, 0, 0) and B gets
        // (3, 0, 0).
        forA.collision.relativeVelocity = vb - va;
        forA.collision.contacts = touch.points;
        PendingCall forB{PendingCall::Kind::CollisionEnter, Ref<Collider>(touch.b), Ref<Collider>(touch.a), {}};
        forB.collision.relativeVelocity = va - vb;
        forB.collision.contacts = touch.points;
        for (auto& cp : forB.collision.contacts)
        {
            cp.normal = cp.normal * -1.0f;
        }
        calls.push_back(std::move(forA));
        calls.push_back(std::move(forB));
    }
    // Pairs that parted are absent from the new set, so touching again later counts as a fresh
    // enter.
    _touching = std::move(touching);
}

namespace
{

// Gathers what one trigger overlaps during a contactTest. Objects are filtered by tag before the
// exact shape test, then every touching point adds its object and child index to `hits`. The same
// collider can appear many times, so the caller has to remove duplicates.
class OverlapCallback : public btCollisionWorld::ContactResultCallback
{
public:
    OverlapCallback(const PhysicsWorld& world, const btCollisionObject* self, const ObjectTag& selfTag)
        : _world(world)
        , _self(self)
        , _selfTag(selfTag)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ObjectTag* tag = TagOf(other);
        // Only inert objects are turned away, not other triggers, so two triggers can detect each
        // other.
        if (other == _self || tag == nullptr || tag->inert)
        {
            return false;
        }
        return _world.PairAllowed(_selfTag, *tag);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override
    {
        if (cp.getDistance() > 0)
        {
            return 0;
        }
        // Bullet may pass the tested trigger as either of the two objects, so the other side has
        // to be found by comparing pointers.
        bool selfIs0 = w0->getCollisionObject() == _self;
        const btCollisionObject* other = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        int index = selfIs0 ? index1 : index0;
        // The wrapper of a compound's child carries the child's index.
        const btCollisionObjectWrapper* ow = selfIs0 ? w1 : w0;
        if (ow->m_index >= 0)
        {
            index = ow->m_index;
        }
        hits.emplace_back(other, index);
        return 0;
    }

    std::vector<std::pair<const btCollisionObject*, int>> hits;

private:
    const PhysicsWorld& _world;
    const btCollisionObject* _self;
    const ObjectTag& _selfTag;
};

} // namespace

// Compares the pairs overlapping now with `_triggerPairs`, which lasts from call to call. A pair
// not yet in it gives TriggerEnter, a known one TriggerStay, and one that is gone TriggerExit,
// with two calls per pair so that both colliders hear it.
void PhysicsWorld::CollectTriggers(std::vector<PendingCall>& calls)
{
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<Collider*, Collider*>> now;
    for (auto& e : _colliders)
    {
        if (!e->trigger || !e->object)
        {
            continue;
        }
        OverlapCallback overlap(*this, e->object.get(), e->tag);
        _world->contactTest(e->object.get(), overlap);
        Collider* self = e->collider;
        for (auto& [object, index] : overlap.hits)
        {
            Collider* other = ColliderOfHit(object, index);
            if (other == nullptr || other == self)
            {
                continue;
            }
            // Two static colliders never report to each other, trigger or not.
            if (self->attachedRigidbody() == nullptr && other->attachedRigidbody() == nullptr)
            {
                continue;
            }
            auto key = PairKey(*self, *other);
            if (now.count(key) == 0)
            {
                // Two triggers find each other twice, once from each side. Putting the lower id
                // first makes the result independent of who found it: ids 7 and 12 are stored as
                // (7, 12) either way.
                Collider* a = self->instanceId() < other->instanceId() ? self : other;
                Collider* b = a == self ? other : self;
                now.emplace(key, std::make_pair(a, b));
            }
        }
    }
    // Exits first, then enters and stays, each in pair order.
    for (auto it = _triggerPairs.begin(); it != _triggerPairs.end();)
    {
        if (now.count(it->first) == 0)
        {
            // The stored Refs are used because a collider that has ended is no longer in `now`.
            // Dispatch drops the exit call if either side has gone.
            calls.push_back({PendingCall::Kind::TriggerExit, it->second.a, it->second.b, {}});
            calls.push_back({PendingCall::Kind::TriggerExit, it->second.b, it->second.a, {}});
            it = _triggerPairs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& [key, pair] : now)
    {
        auto kind = PendingCall::Kind::TriggerStay;
        if (_triggerPairs.count(key) == 0)
        {
            kind = PendingCall::Kind::TriggerEnter;
            _triggerPairs.emplace(key, TriggerPair{Ref<Collider>(pair.first), Ref<Collider>(pair.second)});
        }
        calls.push_back({kind, Ref<Collider>(pair.first), Ref<Collider>(pair.second), {}});
        calls.push_back({kind, Ref<Collider>(pair.second), Ref<Collider>(pair.first), {}});
    }
}

void PhysicsWorld::Dispatch(std::vector<PendingCall>& calls)
{
    for (auto& call : calls)
    {
        Collider* self = call.self.get();
        Collider* other = call.other.get();
        if (self == nullptr || other == nullptr)
        {
            continue;
        }
        // The collider's own object hears it, and the body's object when the collider sits on a child.
        std::vector<GameObject*> targets{&self->gameObject()};
        if (Rigidbody* rb = self->attachedRigidbody(); rb != nullptr && &rb->gameObject() != &self->gameObject())
        {
            targets.push_back(&rb->gameObject());
        }
        // Taken as Refs before the first call, since a receiver may add or remove components and
        // disturb the lists being walked.
        std::vector<Ref<Component>> receivers;
        for (GameObject* g : targets)
        {
            for (const auto& c : g->components())
            {
                receivers.emplace_back(c.get());
            }
        }
        if (call.kind == PendingCall::Kind::CollisionEnter)
        {
            // These raw pointers are filled in at delivery, from Refs resolved just above;
            // pointers stored while collecting could be stale after an earlier receiver ran.
            call.collision.collider = other;
            call.collision.rigidbody = other->attachedRigidbody();
            for (auto& cp : call.collision.contacts)
            {
                cp.thisCollider = self;
                cp.otherCollider = other;
            }
        }
        for (auto& r : receivers)
        {
            Component* c = r.get();
            // A receiver may end the other collider or itself; check before each call.
            other = call.other.get();
            if (c == nullptr || other == nullptr || !c->isActiveAndEnabled() || c->destroyRequested())
            {
                continue;
            }
            switch (call.kind)
            {
                case PendingCall::Kind::TriggerEnter:
                    Scene::Call(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(*other); });
                    break;
                case PendingCall::Kind::TriggerStay:
                    Scene::Call(*c, "OnTriggerStay", [&] { c->OnTriggerStay(*other); });
                    break;
                case PendingCall::Kind::TriggerExit:
                    Scene::Call(*c, "OnTriggerExit", [&] { c->OnTriggerExit(*other); });
                    break;
                case PendingCall::Kind::CollisionEnter:
                    Scene::Call(*c, "OnCollisionEnter", [&] { c->OnCollisionEnter(call.collision); });
                    break;
            }
        }
    }
}

} // namespace Wistmoor::Platform
