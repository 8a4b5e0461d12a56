#pragma once

#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_worlds.h"
#include "platform/systems/engine_system.h"

#include <limits>
#include <vector>

namespace Wistmoor::Platform
{

class Engine;
class PhysicsWorld;
class Scene;

/// The nearest thing a ray met. The pointers are valid until the end of the current engine call.
struct RaycastHit
{
    Collider* collider = nullptr;
    /// World point where the ray met the surface.
    Vector3 point;
    /// Unit surface normal at `point`.
    Vector3 normal;
    /// Units from the ray's origin to `point`.
    float distance = 0;

    Rigidbody* rigidbody() const { return collider != nullptr ? collider->attachedRigidbody() : nullptr; }

    Transform* transform() const { return collider != nullptr ? &collider->transform() : nullptr; }
};

/// One point of a contact, in world space.
struct ContactPoint
{
    Vector3 point;
    /// Unit normal pointing from the other collider toward this one.
    Vector3 normal;
    /// Negative while the shapes overlap, in units.
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// What a component learns when its object starts touching another. Transient: valid during the call only.
class Collision
{
public:
    /// The other object's collider.
    Collider* collider = nullptr;
    /// The other object's rigid body, or null when it is static.
    Rigidbody* rigidbody = nullptr;
    /// Velocity of the other body relative to this one, in units per second.
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;

    GameObject& gameObject() const { return collider->gameObject(); }

    Transform& transform() const { return collider->transform(); }

    int contactCount() const { return static_cast<int>(contacts.size()); }

    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

/// Queries and settings of the active scene's physics world.
///
/// A scene configures its world in "settings"."physics": "gravity" ([x, y, z], default [0, -9.81, 0]) and
/// "ignoreLayerCollisions" (pairs of layer names, such as [["Player", "Enemies"]]). The step is 0.02 s, no substeps.
class Physics
{
public:
    /// Every layer except "Ignore Raycast".
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr int AllLayers = ~0;

    /// The nearest non-trigger collider on a layer of `layerMask` along the ray; `direction` need not be unit length.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers);

    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers);

    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask)
    {
        return Raycast(origin, direction, hit, maxDistance, layerMask.value);
    }

    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask layerMask)
    {
        return Raycast(origin, direction, maxDistance, layerMask.value);
    }

    /// Stops (or with false restores) contacts between two colliders; the pair's other settings are untouched.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);

    static bool GetIgnoreCollision(const Collider& a, const Collider& b);

    /// Stops (or restores) contacts between every collider of two layers [Limit: 0..31].
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);

    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    /// Units per second², of the active scene.
    static Vector3 gravity();

    static void SetGravity(Vector3 g);

    /// The world of the active scene of the current engine, or null.
    static PhysicsWorld* activeWorld();
};

/// The engine system that owns one physics world per loaded scene and steps it.
class PhysicsSystem : public EngineSystem
{
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    /// The world of `scene`, made on demand.
    PhysicsWorld& WorldOf(Scene& scene);

    /// The world of `scene`, or null when it has none.
    PhysicsWorld* FindWorld(const Scene& scene) const;

    void OnSceneCreated(Scene& scene) override;

    void OnSceneUnloading(Scene& scene) override;

    void PhysicsStep(float stepSeconds) override;

    void Shutdown() override;

private:
    Engine& _engine;
    SceneWorlds<PhysicsWorld> _worlds;
};

} // namespace Wistmoor::Platform
