#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{

class Reflector;
struct BodyEntry;

/// Axes a rigid body may not move or turn along; combine them with `|`.
enum class RigidbodyConstraints
{
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b)
{
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}

constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b)
{
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}

/// True when every axis of `which` is frozen in `set`.
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints which)
{
    return (static_cast<int>(set) & static_cast<int>(which)) == static_cast<int>(which);
}

/// How `AddForce` applies its vector.
enum class ForceMode
{
    /// A force in newtons over the coming step (mass-dependent).
    Force = 0,
    /// An instant change of momentum in newton-seconds (mass-dependent).
    Impulse = 1,
    /// An instant change of velocity in units per second (mass-independent).
    VelocityChange = 2,
    /// An acceleration in units per second² over the coming step (mass-independent).
    Acceleration = 5,
};

/// Makes its object move under gravity, contacts and forces; the colliders of the object and its children move with
/// it. After each physics step the body's pose is written into the transform; moving the transform in code teleports
/// the body. Fields may be changed at any time and take effect at the next physics step.
class Rigidbody : public Component
{
public:
    /// [Limit: > 0] Kilograms.
    float mass = 1;
    /// Linear damping per second.
    float drag = 0;
    /// Angular damping per second.
    float angularDrag = 0.05f;
    bool useGravity = true;
    /// Moved only by code (transform or MovePosition); pushes dynamic bodies, is not pushed.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    /// Units per second.
    Vector3 velocity() const;

    void SetVelocity(Vector3 v);

    /// Radians per second about each world axis.
    Vector3 angularVelocity() const;

    void SetAngularVelocity(Vector3 w);

    /// The body's world position (the transform's between steps).
    Vector3 position() const;

    Quaternion rotation() const;

    /// Applies a force, impulse, acceleration or velocity change through the body's centre; frozen axes ignore it.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    /// Moves the body to `position` by the end of the next physics step. A dynamic body slides along static and
    /// kinematic colliders on the way rather than entering them, and keeps its own velocity, so gravity and jumps go
    /// on; frozen position axes stay put. A kinematic body goes straight there and pushes what is in the way.
    void MovePosition(Vector3 position);

    /// Turns the body to `rotation` by the end of the next physics step.
    void MoveRotation(Quaternion rotation);

    /// True while the body rests and takes no part in the simulation.
    bool IsSleeping() const;

    void WakeUp();

    void OnEnable() override;

    void OnDisable() override;

    static void Reflect(Reflector& r);

private:
    friend class PhysicsWorld;
    BodyEntry* _entry = nullptr;
    /// Velocity kept while the body is not in a world.
    Vector3 _velocity;
    Vector3 _angularVelocity;
};

} // namespace Wistmoor::Platform
