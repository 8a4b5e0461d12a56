#pragma once

#include "platform/scene/component.h"
#include "sound/sound_event.h"

#include <string>
#include <vector>

namespace Wistmoor
{

namespace Platform
{
class Reflector;
}

/// Binds a list of sound events to their triggers: channels, this object's trigger volume, its first frame and
/// external calls; it also restarts the level-start sounds and stops every sound on request.
class SoundManager : public Platform::Component
{
public:
    /// The collider kinds `AttachCollider` knows, in the physics numbering.
    enum class colliderTypes
    {
        None = 0,
        Box = 1,
        Capsule = 2,
        Mesh = 3,
        Sphere = 4,
        Wheel = 5,
    };

    /// The kind named in the log line of `AttachCollider`.
    colliderTypes attachCollider = colliderTypes::None;
    /// The sound events; an event's index is its `soundEventId`.
    std::vector<SoundEvent> soundEvents;
    /// Per event, the tag its trigger-volume checks compare; empty for events without a tag check. Made at set-up.
    std::vector<std::string> tagStrings;

    /// The set-up: binds every event to its trigger and fires the level-start events.
    void Start() override;

    /// Withdraws the events' channel listeners, so that a later raise of a channel never acts on a gone manager.
    void OnDestroy() override;

    void OnTriggerEnter(Platform::Collider& other) override;

    void OnTriggerExit(Platform::Collider& other) override;

    /// Runs the delay of the event at `index` as a sequence of this component; nothing for an index out of range.
    void StartEventDelay(int index);

    /// Stops every sound, then replays the level-start events, run-once ones included.
    void StartReset();

    /// Logs "Stopping All Sounds" and stops every sound of the audio engine.
    void StopAll();

    /// Triggers every event of kind `ExternalRaise`, in list order, with 0.
    void ExternalRaise();

    /// The stay timer: triggers the stay events while a qualifying body is inside.
    void CustomUpdate();

    /// Editor aid: adds a collider by number (1 box, 2 capsule, 3 mesh, 4 sphere, 5 wheel; others add nothing).
    void AttachCollider(int enumIndex);

    /// Kept for scenes that bind it; there is nothing to reset.
    void ResetEventInstance();

    bool collisionActive() const { return _collisionActive; }

    bool useStart() const { return _useStart; }

    bool customUpdateActive() const { return _customUpdateActive; }

    static void Reflect(Platform::Reflector& r);

private:
    bool TagPasses(std::size_t index, const std::string& otherTag) const;

    bool _collisionActive = false;
    bool _useStart = false;
    bool _customUpdateActive = false;
};

/// "Box", "Capsule", ...; the number as text for values without a name.
std::string ColliderTypeName(SoundManager::colliderTypes type);

} // namespace Wistmoor
