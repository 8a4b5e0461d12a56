/*
 * Lets a component drive a Bullet body while one exists, and falls back to its own velocity fields
 * or the transform otherwise. The switch between the two is _entry, which nothing here assigns:
 * OnEnable and OnDisable hand the component to the scene's PhysicsWorld, the one friend class that
 * can set it. Velocity changes act at once, while moves of a registered body are left in the entry
 * as targets for the physics step. A static initialiser near the end registers the names of the
 * enum values.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

namespace Wistmoor::Platform
{

namespace
{

Vector3 Freeze(Vector3 v, RigidbodyConstraints c)
{
    return {HasConstraint(c, RigidbodyConstraints::FreezePositionX) ? 0 : v.x,
            HasConstraint(c, RigidbodyConstraints::FreezePositionY) ? 0 : v.y,
            HasConstraint(c, RigidbodyConstraints::FreezePositionZ) ? 0 : v.z};
}

} // namespace

Vector3 Rigidbody::velocity() const
{
    if (_entry != nullptr && _entry->rigid)
    {
        return FromBt(_entry->rigid->getLinearVelocity());
    }
    return _velocity;
}

void Rigidbody::SetVelocity(Vector3 v)
{
    // Stored even when a Bullet body takes the value too, so that the fallback in velocity() has
    // it as well.
    _velocity = v;
    if (_entry != nullptr && _entry->rigid)
    {
        _entry->rigid->setLinearVelocity(ToBt(v));
    }
}

Vector3 Rigidbody::angularVelocity() const
{
    if (_entry != nullptr && _entry->rigid)
    {
        return FromBt(_entry->rigid->getAngularVelocity());
    }
    return _angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w)
{
    _angularVelocity = w;
    if (_entry != nullptr && _entry->rigid)
    {
        _entry->rigid->setAngularVelocity(ToBt(w));
    }
}

Vector3 Rigidbody::position() const
{
    return transform().position();
}

Quaternion Rigidbody::rotation() const
{
    return transform().rotation();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode)
{
    if (isKinematic)
    {
        return;
    }
    // Keeps the divisions below finite: a mass of 0 or less counts as 0.000001.
    float m = mass > 1e-6f ? mass : 1e-6f;
    btRigidBody* rigid = _entry != nullptr ? _entry->rigid.get() : nullptr;
    switch (mode)
    {
        case ForceMode::Force:
        case ForceMode::Acceleration:
        {
            // Bullet divides a force by the mass, so an acceleration is multiplied by it first and
            // the mass cancels out. With mass 2 and a step of 0.02 s, acceleration 10 becomes
            // force 20, and the branch without a body adds 20 * 0.02 / 2 = 0.2 to the velocity.
            Vector3 f = mode == ForceMode::Force ? force : force * m;
            if (rigid != nullptr)
            {
                rigid->applyCentralForce(ToBt(f));
            }
            else
            {
                // Outside a world a force acts over one step as it would inside.
                _velocity = _velocity + Freeze(f, constraints) * (time().fixedDeltaTime() / m);
            }
            break;
        }
        case ForceMode::Impulse:
        case ForceMode::VelocityChange:
        {
            Vector3 dv = mode == ForceMode::Impulse ? force * (1.0f / m) : force;
            // Masks only the change, so speed already present on a frozen axis stays. An impulse
            // of 6 along x on mass 2 gives 3, or 0 if x is frozen.
            dv = Freeze(dv, constraints);
            // Starts from velocity() rather than _velocity, because the simulation may have
            // changed the body's speed since the field was written.
            SetVelocity(velocity() + dv);
            break;
        }
    }
}

void Rigidbody::MovePosition(Vector3 p)
{
    if (_entry == nullptr)
    {
        transform().SetPosition(p);
        return;
    }
    // Only recorded here, so a second call before the target is used replaces the first.
    _entry->hasMovePosition = true;
    _entry->movePosition = p;
}

void Rigidbody::MoveRotation(Quaternion q)
{
    if (_entry == nullptr)
    {
        transform().SetRotation(q);
        return;
    }
    _entry->hasMoveRotation = true;
    _entry->moveRotation = q.normalized();
}

void Rigidbody::OnEnable()
{
    if (auto* system = engine().GetSystem<PhysicsSystem>())
    {
        system->WorldOf(scene()).Register(*this);
    }
}

void Rigidbody::OnDisable()
{
    if (_entry == nullptr)
    {
        return;
    }
    if (auto* system = engine().GetSystem<PhysicsSystem>())
    {
        // The world may be missing, so the lookup returns a pointer that is tested, unlike the
        // reference used in OnEnable.
        if (PhysicsWorld* world = system->FindWorld(scene()))
        {
            world->Unregister(*this);
        }
    }
}

void Rigidbody::Reflect(Reflector& r)
{
    r.Field("mass", &Rigidbody::mass);
    r.Field("drag", &Rigidbody::drag);
    r.Field("angularDrag", &Rigidbody::angularDrag);
    r.Field("useGravity", &Rigidbody::useGravity);
    r.Field("isKinematic", &Rigidbody::isKinematic);
    r.Field("constraints", &Rigidbody::constraints);
}

namespace
{

const bool rigidbodyEnumNames = []
{
    // These numbers repeat the enum in the header by hand and must change with it. The combined
    // names are sums: 14 = 2 + 4 + 8, 112 = 16 + 32 + 64 and 126 = 14 + 112. FieldCodec matches a
    // text against one whole name, so freezing just positions X and Y takes the number 6.
    TypeRegistry::Instance().RegisterEnumNames<RigidbodyConstraints>({{"None", 0},
                                                                      {"FreezePositionX", 2},
                                                                      {"FreezePositionY", 4},
                                                                      {"FreezePositionZ", 8},
                                                                      {"FreezeRotationX", 16},
                                                                      {"FreezeRotationY", 32},
                                                                      {"FreezeRotationZ", 64},
                                                                      {"FreezePosition", 14},
                                                                      {"FreezeRotation", 112},
                                                                      {"FreezeAll", 126}});
    TypeRegistry::Instance().RegisterEnumNames<ForceMode>(
        {{"Force", 0}, {"Impulse", 1}, {"VelocityChange", 2}, {"Acceleration", 5}});
    return true;
}();

} // namespace

WISTMOOR_REGISTER_COMPONENT(Rigidbody);

} // namespace Wistmoor::Platform
