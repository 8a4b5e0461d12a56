#include "save/save_point.h"

#include "platform/core/log.h"
#include "platform/core/trace.h"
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
    if (savingDisabled || savePointUsed || !other.CompareTag("Player"))
    {
        return;
    }
    SavePointManager* manager = thisSavePointManager.get();
    if (manager == nullptr)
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
