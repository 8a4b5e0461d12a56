#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{
class Collider;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor::SaveLoadSystem
{

class SavePointManager;

/// A checkpoint volume, a child of the level's coordinator: the player walking in for the first time saves the game.
class SavePoint : public Platform::Component
{
public:
    /// The collider kinds `AttachCollider` names, in the physics numbering.
    enum class colliderTypes
    {
        None = 0,
        Box = 1,
        Capsule = 2,
        Mesh = 3,
        Sphere = 4,
        Wheel = 5,
    };

    /// The coordinator; the one on the parent object replaces it on creation. Without one the point cannot save.
    Platform::Ref<SavePointManager> thisSavePointManager;
    /// Store this point's own position for the player instead of where the player stands.
    bool useSavePointPosition = true;
    /// Entering does not save.
    bool savingDisabled = false;
    /// The point's number: its position, counted from 1, in the coordinator's `savePoints`.
    int thisID = 0;
    /// The point has saved once and will not again; kept with the saved game.
    bool savePointUsed = false;
    /// The kind named in the message of `AttachCollider`.
    colliderTypes attachCollider = colliderTypes::None;

    void Awake() override;

    /// The player entering an unused, enabled point saves and marks it used, unless an enemy is after the player:
    /// then the point saves once no enemy is, as long as the player stays inside.
    void OnTriggerEnter(Platform::Collider& other) override;

    void OnTriggerStay(Platform::Collider& other) override;

    /// Authoring aid: logs, adds a collider by number (1 box, 2 capsule, 3 mesh, 4 sphere, 5 wheel, others none) and
    /// makes the object's first collider a trigger.
    void AttachCollider(int enumIndex);

    static void Reflect(Platform::Reflector& r);

private:
    void TrySave(Platform::Collider& other);
};

/// "None", "Box", ...; "?" for values without a name.
const char* SavePointColliderName(SavePoint::colliderTypes type);

} // namespace Wistmoor::SaveLoadSystem
