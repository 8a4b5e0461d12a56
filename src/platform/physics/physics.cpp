/*
 * Forwards static physics calls to the world of a scene, and owns those worlds through an engine
 * system. Raycasts, layer settings and gravity go to the active scene's world, looked up afresh on
 * each call, while the collider pair calls use the engine and scene of their first collider. With
 * no world to ask, setters do nothing and queries give a default answer. PhysicsSystem makes a
 * world on first demand, fills it when its scene is created, steps only the active scene's world
 * and drops a world when its scene unloads.
 */
#include "platform/physics/physics.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene.h"

namespace Wistmoor::Platform
{

//--- Physics

PhysicsWorld* Physics::activeWorld()
{
    Engine* engine = Engine::Current();
    if (engine == nullptr || engine->activeScene() == nullptr)
    {
        return nullptr;
    }
    auto* system = engine->GetSystem<PhysicsSystem>();
    // WorldOf makes a missing world, so even a query that comes through here can create one.
    return system != nullptr ? &system->WorldOf(*engine->activeScene()) : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask)
{
    PhysicsWorld* world = activeWorld();
    return world != nullptr && world->Raycast(origin, direction, hit, maxDistance, layerMask);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask)
{
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (auto* system = a.engine().GetSystem<PhysicsSystem>())
    {
        system->WorldOf(a.scene()).IgnoreCollision(a, b, ignore);
    }
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b)
{
    auto* system = a.engine().GetSystem<PhysicsSystem>();
    // FindWorld instead of WorldOf keeps this a pure query: a scene without a world gets none and
    // the pair reads as not ignored.
    PhysicsWorld* world = system != nullptr ? system->FindWorld(a.scene()) : nullptr;
    return world != nullptr && world->GetIgnoreCollision(a, b);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (PhysicsWorld* world = activeWorld())
    {
        world->IgnoreLayerCollision(layerA, layerB, ignore);
    }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB)
{
    PhysicsWorld* world = activeWorld();
    // LayersCollide answers true for a layer outside 0..31, so such a layer reads as not ignored
    // here.
    return world != nullptr && !world->LayersCollide(layerA, layerB);
}

Vector3 Physics::gravity()
{
    PhysicsWorld* world = activeWorld();
    return world != nullptr ? world->gravity() : Vector3(0, -9.81f, 0);
}

void Physics::SetGravity(Vector3 g)
{
    if (PhysicsWorld* world = activeWorld())
    {
        world->SetGravity(g);
    }
}

//--- PhysicsSystem

PhysicsSystem::PhysicsSystem(Engine& engine)
    : _engine(engine)
    , _worlds(engine)
{
}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsWorld& PhysicsSystem::WorldOf(Scene& scene)
{
    return _worlds.Of(scene);
}

PhysicsWorld* PhysicsSystem::FindWorld(const Scene& scene) const
{
    return _worlds.Find(scene);
}

void PhysicsSystem::OnSceneCreated(Scene& scene)
{
    // Objects kept from the previous scene lost their world with it; they join the new one.
    PhysicsWorld& world = WorldOf(scene);
    for (Component* c : scene.components())
    {
        // The scene's list can hold null entries, and components that are asleep or disabled must
        // not take part in the simulation yet.
        if (c == nullptr || !c->isActiveAndEnabled() || !c->awoken())
        {
            continue;
        }
        if (auto* collider = dynamic_cast<Collider*>(c))
        {
            world.Register(*collider);
        }
        else if (auto* body = dynamic_cast<Rigidbody*>(c))
        {
            world.Register(*body);
        }
    }
}

void PhysicsSystem::OnSceneUnloading(Scene& scene)
{
    _worlds.Remove(scene);
}

void PhysicsSystem::PhysicsStep(float stepSeconds)
{
    Scene* scene = _engine.activeScene();
    if (scene == nullptr)
    {
        return;
    }
    WorldOf(*scene).Step(stepSeconds);
}

void PhysicsSystem::Shutdown()
{
    _worlds.RemoveAll();
}

[[maybe_unused]] static const bool registered =
    EngineSystemRegistry::Register(20, [](Engine& e) { return std::make_unique<PhysicsSystem>(e); });

} // namespace Wistmoor::Platform
