/*
 * Agents hold their wishes and last known state, while the NavWorld they are registered with does
 * the moving. OnEnable registers the agent, which sets `_world`, and OnDisable undoes it, so calls
 * check for a null world first. Destinations, stops and warps go on to the world's crowd, and
 * `_hasDestination` with `_stopped` records what to resume when the agent joins a crowd again.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include "platform/engine/engine.h"
#include "platform/navigation/nav_world.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

namespace Wistmoor::Platform
{

bool NavMeshAgent::SetDestination(Vector3 target)
{
    if (_world == nullptr || !_world->built())
    {
        return false;
    }
    if (!_world->RequestMove(*this, target))
    {
        return false;
    }
    // RequestMove has already stored the target, moved onto the mesh, in `_destination`; its
    // success means that the target was found there, not that a route to it exists.
    _hasDestination = true;
    if (_stopped)
    {
        // A stopped agent keeps the new destination for when it walks on.
        _world->StopMove(*this);
    }
    return true;
}

Vector3 NavMeshAgent::destination() const
{
    return _hasDestination ? _destination : transform().position();
}

bool NavMeshAgent::hasPath() const
{
    return _hasDestination && _world != nullptr && _world->CrowdAgent(*this) != nullptr;
}

float NavMeshAgent::remainingDistance() const
{
    if (!hasPath())
    {
        return 0;
    }
    const dtCrowdAgent* a = _world->CrowdAgent(*this);
    float d = 0;
    if (a != nullptr && NavWorld::DistanceToEnd(*a, d))
    {
        return d;
    }
    // The crowd's corners cover only the next stretch of a long route, so the whole path is
    // computed when they do not reach its end.
    NavMeshPath path;
    _world->FindPath(transform().position() - Vector3(0, baseOffset, 0), _destination, path);
    return path.Length();
}

Vector3 NavMeshAgent::velocity() const
{
    return _world != nullptr && _world->CrowdAgent(*this) != nullptr ? _velocity : Vector3::zero();
}

void NavMeshAgent::SetIsStopped(bool stopped)
{
    if (_stopped == stopped)
    {
        return;
    }
    _stopped = stopped;
    if (_world == nullptr)
    {
        return;
    }
    if (stopped)
    {
        _world->StopMove(*this);
    }
    else if (_hasDestination)
    {
        // StopMove dropped the crowd's target, so walking on needs a new request.
        _world->RequestMove(*this, _destination);
    }
}

bool NavMeshAgent::Warp(Vector3 position)
{
    if (_world == nullptr || !_world->built())
    {
        return false;
    }
    // Cleared before Place, because joining the crowd again would send the agent on to the old
    // destination.
    _hasDestination = false;
    return _world->Place(*this, position);
}

void NavMeshAgent::ResetPath()
{
    _hasDestination = false;
    if (_world != nullptr)
    {
        _world->StopMove(*this);
    }
}

bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) const
{
    if (_world == nullptr)
    {
        path.ClearCorners();
        return false;
    }
    return _world->FindPath(transform().position() - Vector3(0, baseOffset, 0), target, path);
}

bool NavMeshAgent::isOnNavMesh() const
{
    return _world != nullptr && _world->CrowdAgent(*this) != nullptr;
}

void NavMeshAgent::OnEnable()
{
    if (auto* system = engine().GetSystem<NavigationSystem>())
    {
        // Before the mesh is built this only lists the agent; Build adds it to the crowd.
        system->WorldOf(scene()).Register(*this);
    }
}

void NavMeshAgent::OnDisable()
{
    if (_world != nullptr)
    {
        // The destination survives this, so an agent enabled again walks on.
        _world->Unregister(*this);
    }
}

void NavMeshAgent::Reflect(Reflector& r)
{
    r.Field("speed", &NavMeshAgent::speed);
    r.Field("angularSpeed", &NavMeshAgent::angularSpeed);
    r.Field("acceleration", &NavMeshAgent::acceleration);
    r.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    r.Field("baseOffset", &NavMeshAgent::baseOffset);
    r.Field("updateRotation", &NavMeshAgent::updateRotation);
    r.Method("Stop", &NavMeshAgent::Stop);
    r.Method("Resume", &NavMeshAgent::Resume);
    r.Method("ResetPath", &NavMeshAgent::ResetPath);
}

WISTMOOR_REGISTER_COMPONENT(NavMeshAgent);

} // namespace Wistmoor::Platform
