/*
 * Carries the state of components over to Bullet. Sync first visits the colliders, where
 * SyncCollider settles shape, tag, owning body and own object, and then the bodies, which are
 * rebuilt when dirty and otherwise updated in place. The order matters, because RebuildBody
 * assembles its compound from the shapes and local poses the collider pass has just stored.
 * Changes are found by comparing current values with those last applied, so a new setting needs a
 * remembered value beside it or must be written on each sync.
 */
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

// Queries pay for a sync only when something has set _dirty. Step calls Sync without this test, so
// changes that set no flag are picked up there.
void PhysicsWorld::EnsureSynced()
{
    if (_dirty)
    {
        Sync();
    }
}

SurfaceValues PhysicsWorld::SurfaceOf(const Collider& c) const
{
    SurfaceValues s;
    if (const PhysicsMaterial* m = c.material.get())
    {
        // A Bullet body has one friction value for rest and sliding, so the larger is used: 0.4
        // dynamic and 0.6 static give 0.6. Without a material the defaults of SurfaceValues hold.
        s.friction = std::max(m->dynamicFriction, m->staticFriction);
        s.bounciness = m->bounciness;
        s.frictionCombine = m->frictionCombine;
        s.bounceCombine = m->bounceCombine;
    }
    return s;
}

// Creates, moves or drops the collider's own Bullet object according to the entry's inBody, shape
// and trigger, which must be current. SyncCollider calls it after setting them, and Step calls it
// again for entries that follow a body once the new poses are written.
void PhysicsWorld::UpdateOwnObject(ColliderEntry& e)
{
    Collider& c = *e.collider;
    bool wheel = c.kind() == ColliderKind::Wheel;
    // Solid colliders of a body live in its compound, and wheels get no collision object at all. A
    // trigger on a body still gets one, since its inBody is null.
    bool needsObject = e.inBody == nullptr && !wheel;
    if (!needsObject)
    {
        if (e.object)
        {
            _world->removeCollisionObject(e.object.get());
            e.object.reset();
        }
        return;
    }
    Vector3 p;
    Quaternion q;
    ColliderPose(c, p, q);
    if (!e.object)
    {
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.shape.get());
        e.object->setUserPointer(&e.tag);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (e.trigger)
        {
            // The object still reports overlaps, but the solver pushes nothing away from it.
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        e.object->setCollisionFlags(flags);
        e.object->setWorldTransform(PoseOf(p, q));
        e.lastPosition = p;
        e.lastRotation = q;
        _world->addCollisionObject(e.object.get());
        return;
    }
    if (e.object->getCollisionShape() != e.shape.get())
    {
        e.object->setCollisionShape(e.shape.get());
        Readd(*e.object);
    }
    // A static collider follows its transform.
    if ((p - e.lastPosition).sqrMagnitude() > 1e-10f || std::fabs(Quaternion::Dot(q, e.lastRotation)) < 1 - 1e-7f)
    {
        // The distance limit is squared, so it means 1e-5 units, and the rotation limit is about
        // 0.05 degrees. The absolute value is needed because q and -q are the same rotation. The
        // comparison is with the pose last applied, so a slow drift adds up until it passes the
        // limit.
        e.object->setWorldTransform(PoseOf(p, q));
        e.lastPosition = p;
        e.lastRotation = q;
        // Refreshes the broadphase box at once; a query before the next step would otherwise look
        // for the collider at its old place.
        _world->updateSingleAabb(e.object.get());
    }
}

void PhysicsWorld::SyncCollider(ColliderEntry& e)
{
    Collider& c = *e.collider;
    Rigidbody* rb = c.attachedRigidbody();
    BodyEntry* body = rb != nullptr ? rb->_entry : nullptr;
    // An entry counts only if this world owns it. The search compares addresses and does not
    // follow the pointer.
    if (body != nullptr &&
        std::find_if(_bodies.begin(), _bodies.end(), [&](const auto& b) { return b.get() == body; }) == _bodies.end())
    {
        body = nullptr;
    }
    bool wheel = c.kind() == ColliderKind::Wheel;
    bool trigger = c.isTrigger;
    int layer = c.gameObject().layer;
    BodyEntry* wantBody = (body != nullptr && !trigger && !wheel) ? body : nullptr;

    ShapeKey key = KeyOf(c);
    bool shapeChanged = !(key == e.key);
    if (shapeChanged)
    {
        BuildShape(e, key);
        e.key = key;
    }
    // The tag is refreshed on each sync, changed or not, because the combine callbacks and query
    // filters read it directly. A new material thus takes effect without a rebuild.
    e.tag.surface = SurfaceOf(c);
    e.tag.layer = layer;
    e.tag.trigger = trigger;

    bool roleChanged = wantBody != e.inBody || trigger != e.trigger || layer != e.layer;
    if (roleChanged || shapeChanged)
    {
        // When a collider moves from one body to another, both need a rebuild: the first compound
        // loses a child and the second gains one.
        if (e.inBody != nullptr)
        {
            e.inBody->dirty = true;
        }
        if (wantBody != nullptr)
        {
            wantBody->dirty = true;
        }
    }
    // The collision flags are set when the object is created and the layer counts when pairs are
    // formed, so a new role needs a new object. UpdateOwnObject makes it below if one is still
    // wanted.
    if (roleChanged && e.object)
    {
        _world->removeCollisionObject(e.object.get());
        e.object.reset();
    }
    e.inBody = wantBody;
    // True for a wheel on a body as well; UpdateOwnObject then finds no object to make and
    // returns.
    e.followsBody = body != nullptr && wantBody == nullptr;
    e.trigger = trigger;
    e.layer = layer;
    if (e.inBody != nullptr)
    {
        // A collider on a child object may move relative to its body.
        Vector3 p;
        Quaternion q;
        ColliderPose(c, p, q);
        Transform& bt = e.inBody->body->transform();
        // The inverse takes the body's own pose out: a body at x = 10 and a collider at x = 12,
        // both unrotated, give a local x of 2. Moving the whole body leaves this value alone, so
        // only a shift against the body causes a rebuild.
        btTransform local = PoseOf(bt.position(), bt.rotation()).inverse() * PoseOf(p, q);
        if (!(local.getOrigin() - e.local.getOrigin()).fuzzyZero() ||
            std::fabs(local.getRotation().dot(e.local.getRotation())) < 1 - 1e-6f)
        {
            e.local = local;
            e.inBody->dirty = true;
        }
    }
    UpdateOwnObject(e);
}

void PhysicsWorld::RebuildBody(BodyEntry& b)
{
    // The component's speeds serve a body that has no Bullet counterpart yet. If there is one, its
    // live speeds replace them below, so a rebuild in mid-flight does not stop the body.
    btVector3 velocity = ToBt(b.body->_velocity);
    btVector3 angular = ToBt(b.body->_angularVelocity);
    if (b.rigid)
    {
        velocity = b.rigid->getLinearVelocity();
        angular = b.rigid->getAngularVelocity();
        _world->removeRigidBody(b.rigid.get());
        b.rigid.reset();
    }
    b.children.clear();
    // Children are found through inBody, so the collider pass must have run before. Their order
    // here is also the order of the compound's children.
    for (auto& e : _colliders)
    {
        if (e->inBody == &b)
        {
            b.children.push_back(e.get());
        }
    }
    // The compound only points to the child shapes, which stay owned by their collider entries.
    // The count merely reserves room.
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
    for (ColliderEntry* e : b.children)
    {
        b.compound->addChildShape(e->local, e->shape.get());
    }
    b.tag.inert = b.children.empty();
    b.tag.layer = b.body->gameObject().layer;
    btCollisionShape* shape = b.compound.get();
    if (b.children.empty())
    {
        // btRigidBody needs some shape even without colliders. The inert tag keeps this small
        // sphere out of contacts and queries.
        b.placeholder = std::make_unique<btSphereShape>(0.01f);
        shape = b.placeholder.get();
    }
    else
    {
        // The combine callbacks see one tag per body, so the first child's surface speaks for the
        // whole compound.
        b.tag.surface = b.children.front()->tag.surface;
    }
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserPointer(&b.tag);
    Transform& t = b.body->transform();
    b.rigid->setWorldTransform(PoseOf(t.position(), t.rotation()));
    // Bullet works out a kinematic body's speed from the difference between these two poses. Left
    // at the origin, the second would make a new body seem to race in from there.
    b.rigid->setInterpolationWorldTransform(b.rigid->getWorldTransform());
    b.writtenPosition = t.position();
    b.writtenRotation = t.rotation();
    b.rigid->setLinearVelocity(velocity);
    b.rigid->setAngularVelocity(angular);
    // Bodies never sleep: game code moves them at any time, and a woken body costs little at this scale.
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
    // ApplyBodySettings never computes a mass below 1e-6, so -1 forces it to write mass, flags and
    // gravity to the new body.
    b.appliedMass = -1;
    b.dirty = false;
    ApplyBodySettings(b);
    // Clears the frozen axes: a velocity of (3, 4, 0) with Y frozen becomes (3, 0, 0).
    b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * b.rigid->getLinearFactor());
    b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * b.rigid->getAngularFactor());
    // The body is added last because addRigidBody looks at the kinematic and gravity flags set
    // just before.
    _world->addRigidBody(b.rigid.get());
}

void PhysicsWorld::ApplyBodySettings(BodyEntry& b)
{
    Rigidbody& rb = *b.body;
    btRigidBody& rigid = *b.rigid;
    // Bullet takes a mass of 0 to mean a body that cannot move, so a dynamic body keeps at least
    // this much.
    float mass = std::max(rb.mass, 1e-6f);
    if (mass != b.appliedMass || rb.isKinematic != b.appliedKinematic || rb.useGravity != b.appliedGravity)
    {
        bool wasKinematic = b.appliedKinematic;
        b.appliedMass = mass;
        b.appliedKinematic = rb.isKinematic;
        b.appliedGravity = rb.useGravity;
        int flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        btVector3 inertia(0, 0, 0);
        if (rb.isKinematic)
        {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            rigid.setMassProps(0, inertia);
        }
        else
        {
            rigid.getCollisionShape()->calculateLocalInertia(mass, inertia);
            rigid.setMassProps(mass, inertia);
        }
        if (b.tag.inert)
        {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        // Without this flag Bullet would give the body the world's gravity, even with useGravity
        // off.
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setCollisionFlags(flags);
        // Must follow setMassProps, because Bullet turns the acceleration into a force with the
        // mass it holds at this moment.
        rigid.setGravity(rb.useGravity && !rb.isKinematic ? ToBt(_gravity) : btVector3(0, 0, 0));
        rigid.updateInertiaTensor();
        // Only the switch to kinematic stops the body; one that was kinematic before keeps its
        // speed.
        if (rb.isKinematic && !wasKinematic)
        {
            rigid.setLinearVelocity(btVector3(0, 0, 0));
            rigid.setAngularVelocity(btVector3(0, 0, 0));
        }
        // Makes the comparison below write the factors again, which a freshly built body needs
        // even when its constraints are unchanged.
        b.appliedConstraints = static_cast<RigidbodyConstraints>(-1);
        // There is no handle until the body is in the world. During a rebuild this step is
        // skipped, and RebuildBody adds the body itself.
        if (rigid.getBroadphaseHandle() != nullptr)
        {
            Readd(rigid);
        }
    }
    if (rb.constraints != b.appliedConstraints)
    {
        b.appliedConstraints = rb.constraints;
        // A frozen axis gets 0 and a free one 1, so FreezePositionY alone gives a linear factor of
        // (1, 0, 1).
        auto freeze = [&](RigidbodyConstraints c) { return HasConstraint(rb.constraints, c) ? 0.0f : 1.0f; };
        rigid.setLinearFactor(btVector3(freeze(RigidbodyConstraints::FreezePositionX),
                                        freeze(RigidbodyConstraints::FreezePositionY),
                                        freeze(RigidbodyConstraints::FreezePositionZ)));
        rigid.setAngularFactor(btVector3(freeze(RigidbodyConstraints::FreezeRotationX),
                                         freeze(RigidbodyConstraints::FreezeRotationY),
                                         freeze(RigidbodyConstraints::FreezeRotationZ)));
    }
    if (rb.drag != b.appliedDrag || rb.angularDrag != b.appliedAngularDrag)
    {
        b.appliedDrag = rb.drag;
        b.appliedAngularDrag = rb.angularDrag;
        rigid.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
    }
    // RebuildBody stores the layer beforehand, so this branch runs for a body that is already in
    // the world.
    if (b.tag.layer != rb.gameObject().layer)
    {
        b.tag.layer = rb.gameObject().layer;
        Readd(rigid);
    }
}

void PhysicsWorld::Sync()
{
    _dirty = false;
    // Index loops: nothing here calls game code, but entries are looked at by pointer from bodies.
    for (std::size_t i = 0; i < _colliders.size(); ++i)
    {
        SyncCollider(*_colliders[i]);
    }
    for (auto& b : _bodies)
    {
        if (b->dirty || !b->rigid)
        {
            // A rebuild already applies the settings, the pose and the frozen axes, so the rest of
            // the loop is not needed.
            RebuildBody(*b);
            continue;
        }
        if (!b->children.empty())
        {
            // A changed material does not make the body dirty, so the copy taken in RebuildBody is
            // renewed here.
            b->tag.surface = b->children.front()->tag.surface;
        }
        ApplyBodySettings(*b);
        // Velocities set by code this frame lose their frozen axes under the constraints that hold now.
        b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() * b->rigid->getLinearFactor());
        b->rigid->setAngularVelocity(b->rigid->getAngularVelocity() * b->rigid->getAngularFactor());
        // Code that moves the transform teleports the body.
        Transform& t = b->body->transform();
        Vector3 p = t.position();
        Quaternion q = t.rotation();
        if ((p - b->writtenPosition).sqrMagnitude() > 1e-10f ||
            std::fabs(Quaternion::Dot(q, b->writtenRotation)) < 1 - 1e-7f)
        {
            // WriteBack records each pose that Bullet produced, so a difference from it beyond the
            // limits means that something else moved the transform.
            btTransform pose = PoseOf(p, q);
            b->rigid->setWorldTransform(pose);
            // A kinematic body moved by code keeps the move's speed, so that it pushes what it meets.
            if (!b->body->isKinematic)
            {
                b->rigid->setInterpolationWorldTransform(pose);
            }
            b->writtenPosition = p;
            b->writtenRotation = q;
            _world->updateSingleAabb(b->rigid.get());
        }
    }
}

} // namespace Wistmoor::Platform
