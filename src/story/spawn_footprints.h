#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/scene.h"

namespace Wistmoor
{

namespace Platform
{
class Reflector;
}

/// Leaves a footprint where a foot touches the ground; the character's walking clips call it by animation events.
class SpawnFootprints : public Platform::Component
{
public:
    /// Inactive templates of the right and left footprint ("prefabs/footprint.json").
    Platform::Prefab Rclone;
    Platform::Prefab Lclone;
    /// The transforms at the left and right foot.
    Platform::Ref<Platform::Transform> LfootPos;
    Platform::Ref<Platform::Transform> RfootPos;
    /// The character's root, whose heading the footprints take.
    Platform::Ref<Platform::Transform> Mother;

    /// A left footprint at the left foot, facing the root's heading.
    void FootprintSpawnL();

    /// A right footprint at the right foot, facing the root's heading.
    void FootprintSpawnR();

    static void Reflect(Platform::Reflector& r);

private:
    void Spawn(const Platform::Prefab& clone, const Platform::Ref<Platform::Transform>& foot);
};

/// Removes a footprint; the end of its fade animation calls it.
class DestroyFootprint : public Platform::Component
{
public:
    /// Destroys this object at the end of the frame.
    void DestroyMe();

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
