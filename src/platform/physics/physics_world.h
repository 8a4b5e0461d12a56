#pragma once

// Private to the physics module: the Bullet world behind one scene. Nothing outside src/platform/physics includes it.
// Its operations live in one file per concern: physics_world.cpp (the world and its step), physics_registration.cpp,
// physics_filtering.cpp, physics_shapes.cpp, physics_sync.cpp (components to Bullet), physics_moves.cpp
// (MovePosition and MoveRotation), physics_contacts.cpp (collisions and triggers) and physics_queries.cpp.

#include "platform/physics/physics.h"

#include <array>
#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Wistmoor::Platform
{

struct BodyEntry;

/// Surface values as the combine callbacks read them.
struct SurfaceValues
{
    float friction = 0.6f;
    float bounciness = 0;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
};

/// Stored as the user pointer of every Bullet object of ours.
struct ObjectTag
{
    ColliderEntry* collider = nullptr;
    BodyEntry* body = nullptr;
    int layer = 0;
    bool trigger = false;
    /// A body without solid colliders: it falls, but touches nothing.
    bool inert = false;
    SurfaceValues surface;
};

/// The values a shape was built from; a difference means it must be built again.
struct ShapeKey
{
    int kind = 0;
    std::array<float, 4> dims{};
    int version = 0;
    bool convex = false;

    bool operator==(const ShapeKey&) const = default;
};

/// The values the shape of `c` is built from now, with its object's scale applied.
ShapeKey KeyOf(const Collider& c);

struct ColliderEntry
{
    Collider* collider = nullptr;
    ShapeKey key;
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btCollisionShape> shape;
    /// Own Bullet object: static solid colliders and every trigger.
    std::unique_ptr<btCollisionObject> object;
    /// The body whose compound shape holds this collider (solid colliders of a body).
    BodyEntry* inBody = nullptr;
    /// Pose relative to the body's transform, when in a body.
    btTransform local = btTransform::getIdentity();
    Vector3 lastPosition;
    Quaternion lastRotation;
    int layer = 0;
    bool trigger = false;
    /// A trigger on a body's object or child: it moves when the body's pose is written back.
    bool followsBody = false;
    ObjectTag tag;
};

struct BodyEntry
{
    Rigidbody* body = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btRigidBody> rigid;
    std::vector<ColliderEntry*> children;
    bool dirty = true;
    float appliedMass = -1;
    bool appliedKinematic = false;
    bool appliedGravity = true;
    RigidbodyConstraints appliedConstraints = RigidbodyConstraints::None;
    float appliedDrag = -1;
    float appliedAngularDrag = -1;
    Vector3 writtenPosition;
    Quaternion writtenRotation;
    bool hasMovePosition = false;
    Vector3 movePosition;
    bool hasMoveRotation = false;
    Quaternion moveRotation;
    ObjectTag tag;
};

/// One scene's Bullet world: registration of colliders and bodies, stepping, contacts, triggers and queries.
class PhysicsWorld
{
public:
    PhysicsWorld(Engine& engine, const Json& settings);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void Register(Collider& collider);

    /// Ends the collider's trigger contacts with exit calls to those still listening, then forgets it.
    void Unregister(Collider& collider);

    void Register(Rigidbody& body);

    void Unregister(Rigidbody& body);

    /// One fixed step: pick up changes, move, step Bullet, write poses back, report contacts.
    void Step(float seconds);

    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask);

    /// The nearest solid hit of a sphere moved from `from` to `to`, against the layers of `layerMask`.
    bool SphereCast(Vector3 from, Vector3 to, float radius, int layerMask, const Collider* ignore, RaycastHit& hit);

    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;

    void IgnoreLayerCollision(int a, int b, bool ignore);

    bool LayersCollide(int a, int b) const;

    Vector3 gravity() const { return _gravity; }

    void SetGravity(Vector3 g);

    /// Forgets every collider and body without calls (the scene is ending).
    void Clear();

    //--- Read by the Bullet callbacks.
    bool PairAllowed(const ObjectTag& a, const ObjectTag& b) const;

    /// Velocities for bodies; kept on the entry so that components read them between steps.
    btRigidBody* RigidOf(const Rigidbody& body) const;

    void MarkDirty() { _dirty = true; }

private:
    struct TriggerPair
    {
        Ref<Collider> a;
        Ref<Collider> b;
    };

    struct PendingCall
    {
        enum class Kind
        {
            TriggerEnter,
            TriggerStay,
            TriggerExit,
            CollisionEnter,
        };
        Kind kind;
        Ref<Collider> self;
        Ref<Collider> other;
        Collision collision;
    };

    void EnsureSynced();
    void Sync();
    void SyncCollider(ColliderEntry& e);
    void BuildShape(ColliderEntry& e, const ShapeKey& key);
    void UpdateOwnObject(ColliderEntry& e);
    void RebuildBody(BodyEntry& b);
    void ApplyBodySettings(BodyEntry& b);
    void ApplyMoves(BodyEntry& b, float seconds);
    void WriteBack(BodyEntry& b);
    void Readd(btCollisionObject& object);
    void ReaddAllOf(const Collider& c);
    void CollectCollisions(std::vector<PendingCall>& calls);
    void CollectTriggers(std::vector<PendingCall>& calls);
    void Dispatch(std::vector<PendingCall>& calls);
    Collider* ColliderOfHit(const btCollisionObject* object, int childIndex) const;
    SurfaceValues SurfaceOf(const Collider& c) const;

    [[maybe_unused]] Engine& _engine;
    Vector3 _gravity{0, -9.81f, 0};
    std::array<std::uint32_t, 32> _layerMatrix{};
    std::set<std::pair<std::uint64_t, std::uint64_t>> _ignoredPairs;

    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::unique_ptr<btOverlapFilterCallback> _filter;

    std::vector<std::unique_ptr<ColliderEntry>> _colliders;
    std::vector<std::unique_ptr<BodyEntry>> _bodies;
    std::map<std::pair<std::uint64_t, std::uint64_t>, TriggerPair> _triggerPairs;
    std::set<std::pair<std::uint64_t, std::uint64_t>> _touching;
    bool _dirty = true;
};

/// The broadphase filter of `world`: pairs pass by its layer matrix and ignored pairs; triggers, bodies without solid
/// colliders and two static or kinematic objects never pair.
std::unique_ptr<btOverlapFilterCallback> MakeLayerFilter(const PhysicsWorld& world);

} // namespace Wistmoor::Platform
