#pragma once

#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/physics/bounds.h"
#include "platform/physics/physics_material.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Reflector;
class Rigidbody;
struct ColliderEntry;

/// The shape kinds, in the numbering scenes and save data use (1 box, 2 capsule, 3 mesh, 4 sphere, 5 wheel).
enum class ColliderKind
{
    Box = 1,
    Capsule = 2,
    Mesh = 3,
    Sphere = 4,
    Wheel = 5,
};

/// A shape of an object for contacts, triggers and ray casts.
///
/// Without a `Rigidbody` on its object or a parent the collider is static and follows its transform when that moves.
/// Fields may be changed at any time and take effect at the next physics step (a collider enabled or disabled counts
/// for ray casts at once).
///
/// Contact calls (OnTriggerEnter/Stay/Exit, OnCollisionEnter) reach the enabled components of the collider's object,
/// and of its body's object when the collider sits on a child, whenever at least one of the two colliders has a
/// rigid body. A trigger overlap gives enter on its first step, stay on every later step and exit on the first step
/// without it; a collider disabled, deactivated or destroyed inside a trigger sends its exit at once to the
/// components still enabled (its own object's, being inactive, hear nothing). Each step delivers collision enters,
/// then trigger exits, then trigger enters and stays, each in the creation order of the colliders.
///
/// Navigation: static solid colliders take part in the scene's navigation mesh. Those with `walkable` set give the
/// floor agents walk on (their upward faces within the agents' slope limit); all others only block it.
class Collider : public Component
{
public:
    /// Offset of the shape from the object's origin, in the object's local space.
    Vector3 center;
    /// A trigger volume reports enter, stay and exit instead of colliding.
    bool isTrigger = false;
    /// The surface; null means the default (friction 0.6, bounciness 0, average combine).
    Ref<PhysicsMaterial> material;
    /// A static collider whose upward faces the navigation mesh is built on.
    bool walkable = false;

    virtual ColliderKind kind() const = 0;

    /// The collider's world-space axis-aligned box.
    Bounds bounds() const;

    /// The point of `bounds()` nearest to `position`; `position` itself when it lies inside.
    Vector3 ClosestPointOnBounds(Vector3 position) const;

    /// The rigid body the collider moves with (its own object's or a parent's), or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    /// The shape's surface as world-space triangles (vertex triples, wound clockwise seen from outside).
    virtual void AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const = 0;

    /// The shape's local box around `center`, before the object's rotation and scale.
    virtual Bounds LocalBounds() const = 0;

    void OnEnable() override;

    void OnDisable() override;

    static void Reflect(Reflector& r);

private:
    friend class PhysicsWorld;
    ColliderEntry* _entry = nullptr;
};

/// Adds a collider of a kind by its number (1 box, 2 capsule, 3 mesh, 4 sphere, 5 wheel); null for other numbers.
Collider* AddCollider(GameObject& object, int kind);

/// The name of a collider kind by that numbering, with 0 "None" ("Box", "Capsule", ...); other numbers as digits.
std::string ColliderKindName(int kind);

/// A box of `size` around `center`.
class BoxCollider : public Collider
{
public:
    /// Full size in local units.
    Vector3 size = Vector3::one();

    ColliderKind kind() const override { return ColliderKind::Box; }

    void AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

    Bounds LocalBounds() const override { return Bounds(center, size); }

    static void Reflect(Reflector& r);
};

/// A ball of `radius` around `center`; the largest axis of the object's scale scales it.
class SphereCollider : public Collider
{
public:
    float radius = 0.5f;

    ColliderKind kind() const override { return ColliderKind::Sphere; }

    void AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

    Bounds LocalBounds() const override { return Bounds(center, Vector3::one() * (radius * 2)); }

    static void Reflect(Reflector& r);
};

/// An upright capsule (along the local y axis) of total `height`, ends included, and `radius`.
class CapsuleCollider : public Collider
{
public:
    float radius = 0.5f;
    /// Total height from the bottom of the lower cap to the top of the upper one; never less than 2 × radius.
    float height = 2;

    ColliderKind kind() const override { return ColliderKind::Capsule; }

    void AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

    Bounds LocalBounds() const override;

    static void Reflect(Reflector& r);
};

/// A triangle mesh: a primitive ("Cube", "Plane": 10 × 10 units in x/z, "Quad": 1 × 1 in x/y) or an OBJ text
/// resource ("meshes/rock.obj"). `convex` makes a hull that a dynamic body may carry; a concave mesh is static.
class MeshCollider : public Collider
{
public:
    std::string mesh = "Cube";
    bool convex = false;

    ColliderKind kind() const override { return ColliderKind::Mesh; }

    void AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

    Bounds LocalBounds() const override;

    /// Replaces the mesh with local-space triangles given in code.
    void SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices);

    /// The local-space vertices and triangle indices; loads `mesh` on first use (an unreadable file logs an error
    /// and gives an empty mesh).
    const std::vector<Vector3>& vertices() const;

    const std::vector<int>& indices() const;

    /// Changes that alter the shape bump this number.
    int meshVersion() const { return _version; }

    void Awake() override;

    static void Reflect(Reflector& r);

private:
    void EnsureLoaded() const;

    mutable std::string _loaded;
    mutable bool _hasMesh = false;
    mutable std::vector<Vector3> _vertices;
    mutable std::vector<int> _indices;
    mutable int _version = 0;
};

/// Where a wheel touches the ground.
struct WheelHit
{
    Vector3 point;
    Vector3 normal;
    Collider* collider = nullptr;
    /// [Limit: 0..1] 0 with the suspension fully compressed, 1 at full extension.
    float suspensionFraction = 1;
};

/// A wheel of `radius` that finds the ground by a sphere cast down its suspension; it does not collide itself.
class WheelCollider : public Collider
{
public:
    float radius = 0.5f;
    /// Travel of the suspension below `center`, in units.
    float suspensionDistance = 0.3f;

    ColliderKind kind() const override { return ColliderKind::Wheel; }

    void AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

    Bounds LocalBounds() const override { return Bounds(center, Vector3::one() * (radius * 2)); }

    /// True when the ground is within the suspension travel.
    bool isGrounded() const;

    /// Fills `hit` and returns true when the ground is within the suspension travel.
    bool GetGroundHit(WheelHit& hit) const;

    static void Reflect(Reflector& r);
};

} // namespace Wistmoor::Platform
