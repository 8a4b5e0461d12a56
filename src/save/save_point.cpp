#include "save/save_point.h"

#include "enemies/enemy.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "save/save_point_manager.h"

namespace Wistmoor::SaveLoadSystem
{

namespace
{

[[maybe_unused]] const bool colliderNames = []
{
    Platform::TypeRegistry::Instance().RegisterEnumNames<SavePoint::colliderTypes>(
        {{"None", 0}, {"Box", 1}, {"Capsule", 2}, {"Mesh", 3}, {"Sphere", 4}, {"Wheel", 5}});
    return true;
}();

/// An enemy that can walk to a player it is after, or one that would catch a player standing at `stored`: a
/// checkpoint taken now would bring it back as it is, and the reload would end in the same catch.
bool Threatens(const Enemies::Enemy& enemy, const Platform::Transform& player, Platform::Vector3 stored)
{
    if (enemy.WouldNotice(stored))
    {
        return true;
    }
    if (!enemy.ChasesPlayer())
    {
        return false;
    }
    if (enemy.isHugging())
    {
        return true;
    }
    // One that has no way across to the player is no danger here.
    Platform::NavMeshAgent* agent = enemy.getNavMeshAgent();
    Platform::NavMeshPath path;
    return agent != nullptr && agent->CalculatePath(player.position(), path);
}

bool Threatened(const Platform::Scene& scene, const Platform::Transform& player, Platform::Vector3 stored)
{
    for (Platform::GameObject* object : scene.FindGameObjectsWithTag("Enemy"))
    {
        const Enemies::Enemy* enemy = object->GetComponent<Enemies::Enemy>();
        if (enemy != nullptr && Threatens(*enemy, player, stored))
        {
            return true;
        }
    }
    return false;
}

} // namespace

void SavePoint::Awake()
{
    if (Platform::Transform* parent = transform().parent())
    {
        if (auto* manager = parent->gameObject().GetComponent<SavePointManager>())
        {
            thisSavePointManager = manager;
        }
    }
}

void SavePoint::OnTriggerEnter(Platform::Collider& other)
{
    TrySave(other);
}

void SavePoint::OnTriggerStay(Platform::Collider& other)
{
    TrySave(other);
}

void SavePoint::TrySave(Platform::Collider& other)
{
    if (savingDisabled || savePointUsed || !other.CompareTag("Player"))
    {
        return;
    }
    SavePointManager* manager = thisSavePointManager.get();
    if (manager == nullptr)
    {
        return;
    }
    // Never while an enemy is after the player or would catch them where the checkpoint puts them: the reload would
    // restore the catch. The point saves once that is over if the player is still inside.
    const Platform::Vector3 stored = useSavePointPosition ? transform().position() : other.transform().position();
    if (Threatened(scene(), other.transform(), stored))
    {
        return;
    }
    // Saved before the point marks itself used: the stored record lists it unused, so a continued game may save here
    // again while a death reload (which keeps the flags as they are) does not.
    if (useSavePointPosition)
    {
        manager->SaveGame(transform().position());
    }
    else
    {
        manager->SaveGame();
    }
    manager->previousCheckPoint = thisID;
    savePointUsed = true;
    Platform::Trace::Emit("checkpoint", Platform::Json{{"id", thisID}});
}

void SavePoint::AttachCollider(int enumIndex)
{
    // The message names the field while the collider added follows the argument: the editor passes both apart.
    Platform::Log::Info("Attaching " + Platform::ColliderKindName(static_cast<int>(attachCollider)) + " collider to " +
                        name());
    Platform::AddCollider(gameObject(), enumIndex);
    if (auto* first = GetComponent<Platform::Collider>())
    {
        first->isTrigger = true;
    }
}

void SavePoint::Reflect(Platform::Reflector& r)
{
    r.Field("thisSavePointManager", &SavePoint::thisSavePointManager);
    r.Field("useSavePointPosition", &SavePoint::useSavePointPosition);
    r.Field("savingDisabled", &SavePoint::savingDisabled);
    r.Field("thisID", &SavePoint::thisID);
    r.Field("savePointUsed", &SavePoint::savePointUsed);
    r.Field("attachCollider", &SavePoint::attachCollider);
    r.Method("AttachCollider", &SavePoint::AttachCollider);
}

WISTMOOR_REGISTER_COMPONENT(SavePoint);

} // namespace Wistmoor::SaveLoadSystem
