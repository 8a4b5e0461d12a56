/*
 * Owns the Bullet world of one scene, sets it up from the scene's settings and drives its steps. A
 * step brings components into Bullet, applies requested moves, simulates, writes the poses back,
 * moves the triggers that follow bodies and then gathers contacts. Calls to components are
 * collected in a list and sent at the very end, when the loops over colliders and bodies are done.
 * Clear cuts the links in both directions, so components may outlive the world.
 */
#include "platform/physics/physics_world.h"

#include "platform/core/log.h"
#include "platform/physics/physics_bullet.h"

namespace Wistmoor::Platform
{

namespace
{

// Friction and bounce of a pair follow the materials' combine modes instead of Bullet's product.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    const ObjectTag* ta = TagOf(a);
    const ObjectTag* tb = TagOf(b);
    if (ta == nullptr || tb == nullptr)
    {
        // An object without a tag falls back to the product, which is Bullet's own rule.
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

} // namespace

PhysicsWorld::PhysicsWorld(Engine& engine, const Json& settings)
    : _engine(engine)
{
    // All bits set means that every layer meets every other. This has to come before the settings
    // below, which switch single pairs off.
    _layerMatrix.fill(0xFFFFFFFFu);
    _configuration = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps plain pointers to these parts. They are declared before it in the class, so
    // it is destroyed before them.
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get());
    _filter = MakeLayerFilter(*this);
    _world->getPairCache()->setOverlapFilterCallback(_filter.get());
    // These two hooks are global to Bullet and shared by all worlds. Setting them again is
    // harmless, since the functions work from the tags alone and hold no state.
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;

    // Settings that are missing or not an object leave gravity and layers at their defaults
    // without an error.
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
            // A malformed entry ends the loop, but pairs read before it stay in force. With a good
            // pair, the number 5 and another good pair, the first is applied and the third is
            // never reached.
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
                // An unknown name costs only its own pair; the loop goes on with the next one.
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
    // Runs while the members still exist, because taking objects out needs a living _world.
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
        // The component stays behind when its entry goes. With a null pointer, a later Unregister
        // returns at once instead of reaching into freed memory.
        e->collider->_entry = nullptr;
    }
    for (auto& b : _bodies)
    {
        if (b->rigid)
        {
            _world->removeRigidBody(b->rigid.get());
            // Saved before _bodies is cleared, so the component still knows its last speeds.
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

void PhysicsWorld::SetGravity(Vector3 g)
{
    _gravity = g;
    _world->setGravity(ToBt(g));
    for (auto& b : _bodies)
    {
        // Each body carries its own gravity, so the world's value alone would not reach it. The
        // impossible mass makes ApplyBodySettings write the new one at the next sync.
        b->appliedMass = -1;
    }
}

void PhysicsWorld::WriteBack(BodyEntry& b)
{
    const btTransform& pose = b.rigid->getWorldTransform();
    Vector3 p = FromBt(pose.getOrigin());
    Quaternion q = FromBt(pose.getRotation()).normalized();
    Transform& t = b.body->transform();
    t.SetPositionAndRotation(p, q);
    // Read back from the transform instead of keeping p and q, so that rounding on the way through
    // it is not taken for a move by game code in the next Sync.
    b.writtenPosition = t.position();
    b.writtenRotation = t.rotation();
    b.body->_velocity = FromBt(b.rigid->getLinearVelocity());
    b.body->_angularVelocity = FromBt(b.rigid->getAngularVelocity());
}

void PhysicsWorld::Step(float seconds)
{
    // Has to come first: it leaves every body with a Bullet counterpart, which WriteBack uses
    // without a check.
    Sync();
    for (auto& b : _bodies)
    {
        ApplyMoves(*b, seconds);
    }
    // With 0 substeps Bullet advances once by exactly this time and carries no remainder over to
    // the next call.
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
    // Brings the broadphase boxes in line with the poses just written before the contacts are
    // gathered.
    _world->updateAabbs();

    std::vector<PendingCall> calls;
    CollectCollisions(calls);
    CollectTriggers(calls);
    // Sent after both collections, so a listener that registers or removes components does not
    // disturb the loops above.
    Dispatch(calls);
}

} // namespace Wistmoor::Platform
