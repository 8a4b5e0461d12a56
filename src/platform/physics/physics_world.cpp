#include "platform/physics/physics_world.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

btVector3 ToBt(Vector3 v)
{
    return {v.x, v.y, v.z};
}

Vector3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

btQuaternion ToBt(Quaternion q)
{
    return {q.x, q.y, q.z, q.w};
}

Quaternion FromBt(const btQuaternion& q)
{
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}

btTransform PoseOf(Vector3 p, Quaternion q)
{
    return btTransform(ToBt(q), ToBt(p));
}

std::pair<std::uint64_t, std::uint64_t> PairKey(const Object& a, const Object& b)
{
    auto x = a.instanceId();
    auto y = b.instanceId();
    return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

const ObjectTag* TagOf(const btCollisionObject* o)
{
    return o != nullptr ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

// World pose of a collider: the object's position moved by the scaled centre, the object's rotation.
void ColliderPose(const Collider& c, Vector3& position, Quaternion& rotation)
{
    position = c.transform().TransformPoint(c.center);
    rotation = c.transform().rotation();
}

float MaxAbs(float a, float b)
{
    return std::max(std::fabs(a), std::fabs(b));
}

ShapeKey KeyOf(const Collider& c)
{
    ShapeKey key;
    key.kind = static_cast<int>(c.kind());
    Vector3 s = c.transform().lossyScale();
    switch (c.kind())
    {
        case ColliderKind::Box:
        {
            const auto& box = static_cast<const BoxCollider&>(c);
            key.dims = {std::fabs(box.size.x * s.x) * 0.5f, std::fabs(box.size.y * s.y) * 0.5f,
                        std::fabs(box.size.z * s.z) * 0.5f, 0};
            break;
        }
        case ColliderKind::Sphere:
        {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            key.dims = {sphere.radius * std::max(std::fabs(s.x), MaxAbs(s.y, s.z)), 0, 0, 0};
            break;
        }
        case ColliderKind::Capsule:
        {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            float r = capsule.radius * MaxAbs(s.x, s.z);
            float h = std::max(capsule.height * std::fabs(s.y), 2 * r);
            key.dims = {r, h, 0, 0};
            break;
        }
        case ColliderKind::Mesh:
        {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            key.dims = {s.x, s.y, s.z, 0};
            key.version = mesh.meshVersion();
            key.convex = mesh.convex;
            break;
        }
        case ColliderKind::Wheel:
        {
            const auto& wheel = static_cast<const WheelCollider&>(c);
            key.dims = {wheel.radius * MaxAbs(s.x, MaxAbs(s.y, s.z)), 0, 0, 0};
            break;
        }
    }
    return key;
}

// Friction and bounce of a pair follow the materials' combine modes instead of Bullet's product.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    const ObjectTag* ta = TagOf(a);
    const ObjectTag* tb = TagOf(b);
    if (ta == nullptr || tb == nullptr)
    {
        return a->getFriction() * b->getFriction();
    }
    return PhysicsMaterial::Combine(ta->surface.friction, ta->surface.frictionCombine, tb->surface.friction,
                                    tb->surface.frictionCombine);
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    const ObjectTag* ta = TagOf(a);
    const ObjectTag* tb = TagOf(b);
    if (ta == nullptr || tb == nullptr)
    {
        return a->getRestitution() * b->getRestitution();
    }
    return PhysicsMaterial::Combine(ta->surface.bounciness, ta->surface.bounceCombine, tb->surface.bounciness,
                                    tb->surface.bounceCombine);
}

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

PhysicsWorld::PhysicsWorld(Engine& engine, const Json& settings)
    : _engine(engine)
{
    _layerMatrix.fill(0xFFFFFFFFu);
    _configuration = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get());
    _filter = std::make_unique<LayerFilter>(*this);
    _world->getPairCache()->setOverlapFilterCallback(_filter.get());
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;

    if (settings.is_object() && settings.contains("physics") && settings["physics"].is_object())
    {
        const Json& physics = settings["physics"];
        if (physics.contains("gravity"))
        {
            const Json& g = physics["gravity"];
            if (g.is_array() && g.size() == 3 && g[0].is_number() && g[1].is_number() && g[2].is_number())
            {
                _gravity = Vector3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
            }
            else
            {
                Log::Error("Scene settings physics.gravity: expected [x, y, z] numbers; keeping (0, -9.81, 0).");
            }
        }
        if (physics.contains("ignoreLayerCollisions"))
        {
            const Json& pairs = physics["ignoreLayerCollisions"];
            bool good = pairs.is_array();
            for (std::size_t i = 0; good && i < pairs.size(); ++i)
            {
                const Json& p = pairs[i];
                good = p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string();
                if (!good)
                {
                    break;
                }
                int a = Layers::NameToLayer(p[0].get<std::string>());
                int b = Layers::NameToLayer(p[1].get<std::string>());
                if (a < 0 || b < 0)
                {
                    Log::Error("Scene settings physics.ignoreLayerCollisions[" + std::to_string(i) +
                               "]: unknown layer name; use the names of the project's layers.");
                    continue;
                }
                IgnoreLayerCollision(a, b, true);
            }
            if (!good)
            {
                Log::Error("Scene settings physics.ignoreLayerCollisions: expected pairs of layer names such as "
                           "[[\"Player\", \"Enemies\"]].");
            }
        }
    }
    _world->setGravity(ToBt(_gravity));
}

PhysicsWorld::~PhysicsWorld()
{
    Clear();
}

void PhysicsWorld::Clear()
{
    for (auto& e : _colliders)
    {
        if (e->object)
        {
            _world->removeCollisionObject(e->object.get());
        }
        e->collider->_entry = nullptr;
    }
    for (auto& b : _bodies)
    {
        if (b->rigid)
        {
            _world->removeRigidBody(b->rigid.get());
            b->body->_velocity = FromBt(b->rigid->getLinearVelocity());
            b->body->_angularVelocity = FromBt(b->rigid->getAngularVelocity());
        }
        b->body->_entry = nullptr;
    }
    _colliders.clear();
    _bodies.clear();
    _triggerPairs.clear();
    _touching.clear();
}

//--- Registration

void PhysicsWorld::Register(Collider& collider)
{
    if (collider._entry != nullptr)
    {
        return;
    }
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &collider;
    e->tag.collider = e.get();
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
        _world->removeCollisionObject(e->object.get());
    }
    collider._entry = nullptr;
    std::erase_if(_colliders, [&](const auto& p) { return p.get() == e; });
    _dirty = true;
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
        body._velocity = FromBt(b->rigid->getLinearVelocity());
        body._angularVelocity = FromBt(b->rigid->getAngularVelocity());
        _world->removeRigidBody(b->rigid.get());
    }
    for (auto& e : _colliders)
    {
        if (e->inBody == b)
        {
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

//--- Filtering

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
        _world->removeRigidBody(rigid);
        _world->addRigidBody(rigid);
    }
    else
    {
        _world->removeCollisionObject(&object);
        _world->addCollisionObject(&object);
    }
}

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

void PhysicsWorld::SetGravity(Vector3 g)
{
    _gravity = g;
    _world->setGravity(ToBt(g));
    for (auto& b : _bodies)
    {
        b->appliedMass = -1;
    }
}

//--- Synchronisation with the components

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
        s.friction = std::max(m->dynamicFriction, m->staticFriction);
        s.bounciness = m->bounciness;
        s.frictionCombine = m->frictionCombine;
        s.bounceCombine = m->bounceCombine;
    }
    return s;
}

void PhysicsWorld::BuildShape(ColliderEntry& e, const ShapeKey& key)
{
    e.shape.reset();
    e.triangles.reset();
    const Collider& c = *e.collider;
    switch (c.kind())
    {
        case ColliderKind::Box:
            e.shape = std::make_unique<btBoxShape>(
                btVector3(std::max(key.dims[0], 1e-4f), std::max(key.dims[1], 1e-4f), std::max(key.dims[2], 1e-4f)));
            break;
        case ColliderKind::Sphere:
        case ColliderKind::Wheel:
            e.shape = std::make_unique<btSphereShape>(std::max(key.dims[0], 1e-4f));
            break;
        case ColliderKind::Capsule:
        {
            float r = std::max(key.dims[0], 1e-4f);
            e.shape = std::make_unique<btCapsuleShape>(r, std::max(key.dims[1] - 2 * r, 0.0f));
            break;
        }
        case ColliderKind::Mesh:
        {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            const auto& v = mesh.vertices();
            const auto& idx = mesh.indices();
            Vector3 s(key.dims[0], key.dims[1], key.dims[2]);
            if (mesh.convex)
            {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const Vector3& p : v)
                {
                    hull->addPoint(ToBt(Vector3::Scale(p, s)), false);
                }
                hull->recalcLocalAabb();
                e.shape = std::move(hull);
            }
            else if (idx.size() >= 3)
            {
                e.triangles = std::make_unique<btTriangleMesh>();
                for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
                {
                    e.triangles->addTriangle(ToBt(Vector3::Scale(v[static_cast<std::size_t>(idx[i])], s)),
                                             ToBt(Vector3::Scale(v[static_cast<std::size_t>(idx[i + 1])], s)),
                                             ToBt(Vector3::Scale(v[static_cast<std::size_t>(idx[i + 2])], s)));
                }
                e.shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
            }
            else
            {
                // An empty mesh still needs a shape; a point-sized sphere touches nothing noticeable.
                e.shape = std::make_unique<btSphereShape>(1e-4f);
            }
            break;
        }
    }
}

void PhysicsWorld::UpdateOwnObject(ColliderEntry& e)
{
    Collider& c = *e.collider;
    bool wheel = c.kind() == ColliderKind::Wheel;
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
        e.object->setWorldTransform(PoseOf(p, q));
        e.lastPosition = p;
        e.lastRotation = q;
        _world->updateSingleAabb(e.object.get());
    }
}

void PhysicsWorld::SyncCollider(ColliderEntry& e)
{
    Collider& c = *e.collider;
    Rigidbody* rb = c.attachedRigidbody();
    BodyEntry* body = rb != nullptr ? rb->_entry : nullptr;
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
    e.tag.surface = SurfaceOf(c);
    e.tag.layer = layer;
    e.tag.trigger = trigger;

    bool roleChanged = wantBody != e.inBody || trigger != e.trigger || layer != e.layer;
    if (roleChanged || shapeChanged)
    {
        if (e.inBody != nullptr)
        {
            e.inBody->dirty = true;
        }
        if (wantBody != nullptr)
        {
            wantBody->dirty = true;
        }
    }
    if (roleChanged && e.object)
    {
        _world->removeCollisionObject(e.object.get());
        e.object.reset();
    }
    e.inBody = wantBody;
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
    for (auto& e : _colliders)
    {
        if (e->inBody == &b)
        {
            b.children.push_back(e.get());
        }
    }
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
        b.placeholder = std::make_unique<btSphereShape>(0.01f);
        shape = b.placeholder.get();
    }
    else
    {
        b.tag.surface = b.children.front()->tag.surface;
    }
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserPointer(&b.tag);
    Transform& t = b.body->transform();
    b.rigid->setWorldTransform(PoseOf(t.position(), t.rotation()));
    b.rigid->setInterpolationWorldTransform(b.rigid->getWorldTransform());
    b.writtenPosition = t.position();
    b.writtenRotation = t.rotation();
    b.rigid->setLinearVelocity(velocity);
    b.rigid->setAngularVelocity(angular);
    // Bodies never sleep: game code moves them at any time, and a woken body costs little at this scale.
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
    b.appliedMass = -1;
    b.dirty = false;
    ApplyBodySettings(b);
    b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * b.rigid->getLinearFactor());
    b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * b.rigid->getAngularFactor());
    _world->addRigidBody(b.rigid.get());
}

void PhysicsWorld::ApplyBodySettings(BodyEntry& b)
{
    Rigidbody& rb = *b.body;
    btRigidBody& rigid = *b.rigid;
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
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setCollisionFlags(flags);
        rigid.setGravity(rb.useGravity && !rb.isKinematic ? ToBt(_gravity) : btVector3(0, 0, 0));
        rigid.updateInertiaTensor();
        if (rb.isKinematic && !wasKinematic)
        {
            rigid.setLinearVelocity(btVector3(0, 0, 0));
            rigid.setAngularVelocity(btVector3(0, 0, 0));
        }
        b.appliedConstraints = static_cast<RigidbodyConstraints>(-1);
        if (rigid.getBroadphaseHandle() != nullptr)
        {
            Readd(rigid);
        }
    }
    if (rb.constraints != b.appliedConstraints)
    {
        b.appliedConstraints = rb.constraints;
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
            RebuildBody(*b);
            continue;
        }
        if (!b->children.empty())
        {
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

//--- Stepping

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
    btVector3 remaining = (target - start) * rigid.getLinearFactor();
    btVector3 position = start;
    const auto* convex = b.children.size() == 1 && b.children.front()->shape->isConvex()
                             ? static_cast<const btConvexShape*>(b.children.front()->shape.get())
                             : nullptr;
    // A small gap kept from what stops the move, so that the body never starts the next sweep inside it.
    const btScalar skin = 0.005f;
    for (int i = 0; i < 4 && convex != nullptr && remaining.length2() > 1e-12f; ++i)
    {
        btTransform from = pose;
        from.setOrigin(position);
        btTransform to = pose;
        to.setOrigin(position + remaining);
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
        btScalar safe = std::max<btScalar>(0, sweep.m_closestHitFraction * length - skin) / length;
        position += remaining * safe;
        btVector3 left = remaining * (1 - safe);
        btVector3 n = sweep.m_hitNormalWorld.normalized();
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

void PhysicsWorld::WriteBack(BodyEntry& b)
{
    const btTransform& pose = b.rigid->getWorldTransform();
    Vector3 p = FromBt(pose.getOrigin());
    Quaternion q = FromBt(pose.getRotation()).normalized();
    Transform& t = b.body->transform();
    t.SetPositionAndRotation(p, q);
    b.writtenPosition = t.position();
    b.writtenRotation = t.rotation();
    b.body->_velocity = FromBt(b.rigid->getLinearVelocity());
    b.body->_angularVelocity = FromBt(b.rigid->getAngularVelocity());
}

void PhysicsWorld::Step(float seconds)
{
    Sync();
    for (auto& b : _bodies)
    {
        ApplyMoves(*b, seconds);
    }
    _world->stepSimulation(seconds, 0, seconds);
    for (auto& b : _bodies)
    {
        WriteBack(*b);
    }
    // Triggers carried by bodies follow the poses just written.
    for (auto& e : _colliders)
    {
        if (e->followsBody)
        {
            UpdateOwnObject(*e);
        }
    }
    _world->updateAabbs();

    std::vector<PendingCall> calls;
    CollectCollisions(calls);
    CollectTriggers(calls);
    Dispatch(calls);
}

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
            auto [it, added] = now.try_emplace(key, Touch{a, b, {}});
            ContactPoint cp;
            cp.point = FromBt(pt.getPositionWorldOnB());
            // Bullet's normal on B points from B toward A.
            cp.normal = FromBt(pt.m_normalWorldOnB);
            cp.separation = pt.getDistance();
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
        if (_touching.count(key) != 0)
        {
            continue;
        }
        Rigidbody* ra = touch.a->attachedRigidbody();
        Rigidbody* rb = touch.b->attachedRigidbody();
        Vector3 va = ra != nullptr ? ra->velocity() : Vector3::zero();
        Vector3 vb = rb != nullptr ? rb->velocity() : Vector3::zero();
        PendingCall forA{PendingCall::Kind::CollisionEnter, Ref<Collider>(touch.a), Ref<Collider>(touch.b), {}};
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
    _touching = std::move(touching);
}

namespace
{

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

//--- Queries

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
        return tag->layer >= 0 && tag->layer < 32 && (_mask & (1 << tag->layer)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // For a compound, Bullet reports the child's index as the triangle index with no shape part.
        childIndex = -1;
        if (result.m_localShapeInfo != nullptr && result.m_localShapeInfo->m_shapePart == -1)
        {
            childIndex = result.m_localShapeInfo->m_triangleIndex;
        }
        btScalar f = ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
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
    hit.distance = sweep.m_closestHitFraction * (to - from).magnitude();
    return hit.collider != nullptr;
}

} // namespace Wistmoor::Platform
