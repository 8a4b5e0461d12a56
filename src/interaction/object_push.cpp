/*
 * Turns a push into a single impulse on the object's rigid body and leaves the sliding to physics.
 * Awake finds the player and the body and prepares the body's mass and constraints; Push depends
 * on both references and does nothing while either is missing. On the track, the direction code
 * selects the way point, and the sound is posted only once an impulse has been applied.
 */
#include "interaction/object_push.h"

#include "platform/audio/audio_engine.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

namespace Wistmoor::Interaction
{

void ObjectPush::Awake()
{
    _player = scene().FindWithTag("Player");
    _thisRigidBody = GetComponent<Platform::Rigidbody>();
    if (Platform::Rigidbody* body = _thisRigidBody.get())
    {
        // Heavy and upright: a push slides the object instead of tipping it over.
        body->mass = 100;
        // Or-ed in, so constraints already set on the body stay in force.
        body->constraints = body->constraints | Platform::RigidbodyConstraints::FreezeRotation;
    }
}

void ObjectPush::Push(bool ignoreWaypoints, int dir)
{
    Platform::Rigidbody* body = _thisRigidBody.get();
    if (!_player || body == nullptr)
    {
        return;
    }
    if (ignoreWaypoints)
    {
        body->AddForce(transform().forward() * (thrustAmount * 135), Platform::ForceMode::Impulse);
        return;
    }
    if (wayPoints.size() <= 1)
    {
        return;
    }
    // A direction other than 1 or 2 selects no target, and an empty way point reference ends the
    // push the same way.
    Platform::GameObject* target = dir == 1 ? wayPoints[0].get() : dir == 2 ? wayPoints[1].get() : nullptr;
    if (target == nullptr)
    {
        return;
    }
    const Platform::Vector3 toTarget = target->transform().position() - transform().position();
    // Within a unit of its end the object has arrived: it is no longer pushable that way.
    if (toTarget.sqrMagnitude() <= 1)
    {
        return;
    }
    // Normalized, so the distance left does not matter: at the default thrustAmount of 5 the
    // impulse is 5 * 400 = 2000, which adds 20 units per second to a mass of 100.
    body->AddForce(toTarget.normalized() * (thrustAmount * 400), Platform::ForceMode::Impulse);
    if (pushSoundEvent.IsValid())
    {
        if (auto* audio = engine().GetSystem<Platform::AudioEngine>())
        {
            audio->PostEvent(pushSoundEvent.id, &gameObject());
        }
    }
}

void ObjectPush::Reflect(Platform::Reflector& r)
{
    r.Field("drawGizmos", &ObjectPush::drawGizmos);
    r.Field("thrustAmount", &ObjectPush::thrustAmount);
    r.Field("wayPoints", &ObjectPush::wayPoints);
    r.Field("parentWayPoint", &ObjectPush::parentWayPoint);
    r.Field("pushSoundEvent", &ObjectPush::pushSoundEvent);
}

WISTMOOR_REGISTER_COMPONENT(ObjectPush);

} // namespace Wistmoor::Interaction
