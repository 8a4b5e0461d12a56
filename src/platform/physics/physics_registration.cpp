/*
 * Ties colliders and bodies to their entries in the physics world and undoes the tie. The world
 * owns the entries, while a component holds a plain pointer in _entry, so that pointer is cleared
 * before the entry is erased. Registering creates no Bullet object; it sets _dirty and leaves the
 * building to the next Sync. Unregistering takes Bullet objects out at once, because their owner
 * is about to go.
 */
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"

#include <algorithm>

namespace Wistmoor::Platform
{

void PhysicsWorld::Register(Collider& collider)
{
    if (collider._entry != nullptr)
    {
        return;
    }
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &collider;
    e->tag.collider = e.get();
    // A kind of -1 keeps the fresh key apart from what KeyOf returns, so the first SyncCollider
    // builds the shape.
    e->key.kind = -1;
    collider._entry = e.get();
    _colliders.push_back(std::move(e));
    _dirty = true;
}

void PhysicsWorld::Unregister(Collider& collider)
{
    ColliderEntry* e = collider._entry;
    if (e == nullptr)
    {
        return;
    }
    // The contacts end first, so that those still inside a trigger hear of it while the collider still exists.
    std::vector<PendingCall> exits;
    for (auto it = _triggerPairs.begin(); it != _triggerPairs.end();)
    {
        if (it->second.a.get() == &collider || it->second.b.get() == &collider)
        {
            // Each pair yields two calls, one per side: for A and B, first self A with other B,
            // then the swapped copy.
            PendingCall call{PendingCall::Kind::TriggerExit, it->second.a, it->second.b, {}};
            exits.push_back(call);
            std::swap(call.self, call.other);
            exits.push_back(call);
            it = _triggerPairs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    std::erase_if(_touching,
                  [&](const auto& k) { return k.first == collider.instanceId() || k.second == collider.instanceId(); });
    if (e->inBody != nullptr)
    {
        e->inBody->dirty = true;
        std::erase(e->inBody->children, e);
    }
    if (e->object)
    {
        // Bullet holds a plain pointer to the object, so it must leave the world before the erase
        // below destroys it.
        _world->removeCollisionObject(e->object.get());
    }
    collider._entry = nullptr;
    std::erase_if(_colliders, [&](const auto& p) { return p.get() == e; });
    _dirty = true;
    // Sent last, with the entry gone and _dirty set, so a listener that queries the world gets a
    // fresh sync first.
    Dispatch(exits);
}

void PhysicsWorld::Register(Rigidbody& body)
{
    if (body._entry != nullptr)
    {
        return;
    }
    auto b = std::make_unique<BodyEntry>();
    b->body = &body;
    b->tag.body = b.get();
    body._entry = b.get();
    _bodies.push_back(std::move(b));
    _dirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& body)
{
    BodyEntry* b = body._entry;
    if (b == nullptr)
    {
        return;
    }
    if (b->rigid)
    {
        // The speeds go back to the component, from where RebuildBody takes them if the body is
        // registered again.
        body._velocity = FromBt(b->rigid->getLinearVelocity());
        body._angularVelocity = FromBt(b->rigid->getAngularVelocity());
        _world->removeRigidBody(b->rigid.get());
    }
    for (auto& e : _colliders)
    {
        if (e->inBody == b)
        {
            // The entry is about to be destroyed; the next SyncCollider decides anew where the
            // collider belongs.
            e->inBody = nullptr;
        }
    }
    body._entry = nullptr;
    std::erase_if(_bodies, [&](const auto& p) { return p.get() == b; });
    _dirty = true;
}

btRigidBody* PhysicsWorld::RigidOf(const Rigidbody& body) const
{
    return body._entry != nullptr ? body._entry->rigid.get() : nullptr;
}

} // namespace Wistmoor::Platform
