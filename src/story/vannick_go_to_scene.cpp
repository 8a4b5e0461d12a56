/*
 * Walks a player who touches the orb into its centre, plays a child timeline there and then moves
 * on to another scene. OnTriggerEnter stores the player's Movement, sets the shared atOrbTrigger
 * flag and freezes the player; FixedUpdate then steers each physics step until destinationReached
 * is set. MemoryTimeLineEnded and GoToSceneWithName are the two ways out, and both hand the
 * controls back through ReleasePlayer.
 */
#include "story/vannick_go_to_scene.h"

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/timeline/timeline.h"
#include "player/movement.h"
#include "save/save_point_manager.h"

namespace Wistmoor
{

namespace
{

void TraceOrb(const char* state)
{
    Platform::Trace::Emit("orb", Platform::Json{{"state", state}});
}

} // namespace

void VannickGoToScene::Start()
{
    _collider = GetComponent<Platform::SphereCollider>();
    // A Movement on the orb's own object is optional; without one, _movement waits for
    // OnTriggerEnter.
    if (auto* own = GetComponent<Movement>())
    {
        _movement = own;
    }
    // The orb of the previous scene leaves the flag set when its memory ends.
    if (atOrbTrigger)
    {
        atOrbTrigger->value = false;
    }
}

Movement* VannickGoToScene::movement() const
{
    return _movement.get();
}

Platform::Vector3 VannickGoToScene::Centre() const
{
    if (const Platform::SphereCollider* sphere = _collider.get())
    {
        // TransformPoint turns the sphere's local offset into a world position, so a collider set
        // off from the object's origin is still approached at its real centre.
        return transform().TransformPoint(sphere->center);
    }
    return transform().position();
}

void VannickGoToScene::OnTriggerEnter(Platform::Collider& other)
{
    // The capsule test comes on top of the tag, so a collider of another shape on the player does
    // not start the walk-in.
    if (dynamic_cast<Platform::CapsuleCollider*>(&other) == nullptr || !forceSwitch || !other.CompareTag("Player"))
    {
        return;
    }
    // Replaces whatever Start stored, even by an empty reference when the tagged object has no
    // Movement; FixedUpdate then stays idle.
    _movement = other.gameObject().GetComponent<Movement>();
    Movement* movement = _movement.get();
    if (movement == nullptr)
    {
        return;
    }
    if (atOrbTrigger)
    {
        atOrbTrigger->value = true;
    }
    // At an orb the movement keeps its walking constraints; only touch input stops.
    movement->Frozen(true);
    TraceOrb("walkIn");
}

void VannickGoToScene::FixedUpdate()
{
    Movement* movement = _movement.get();
    // The flag is a shared variable, so it does not tell which orb was touched. An orb that holds
    // no Movement does nothing here even while the flag is set.
    if (!atOrbTrigger || !atOrbTrigger->value || movement == nullptr || destinationReached)
    {
        return;
    }
    const Platform::Vector3 centre = Centre();
    const Platform::Vector3 player = movement->transform().position();
    // Recomputed on every step, so the course corrects itself if the player is pushed aside.
    memoryDirection = (centre - player).normalized();
    movement->direction = memoryDirection;
    movement->movePlayer(memoryDirection);

    const float radius = _collider ? _collider->radius : 0.0f;
    // With a radius of 2 and a threshold of 0.5 the walk-in ends within 1 unit of the centre.
    // Without a collider the reach is 0, so only an exact match ends it.
    const float reach = radius * timelineThreshold;
    if (Platform::Vector3::Distance(movement->transform().position(), centre) <= reach)
    {
        movement->targetSpeed = 0;
        memoryDirection = Platform::Vector3::zero();
        // Makes the early return above take effect from the next step on, so the steering stops
        // and the timeline is not started again on every step.
        destinationReached = true;
        if (auto* timeline = GetComponentInChildren<Platform::TimelinePlayer>())
        {
            timeline->Play();
            TraceOrb("timeline");
        }
    }
}

// Reverts the Frozen(true) of OnTriggerEnter and also takes the player out of the sneak zone. It
// leaves atOrbTrigger alone.
void VannickGoToScene::ReleasePlayer()
{
    destinationReached = false;
    if (Movement* movement = _movement.get())
    {
        movement->Frozen(false);
        movement->inSneakZone = false;
    }
}

void VannickGoToScene::MemoryTimeLineEnded()
{
    ReleasePlayer();
    TraceOrb("next");
    // atOrbTrigger stays set: the next scene's orb clears it on its first frame.
    auto* coordinator = scene().FindObjectOfType<SaveLoadSystem::SavePointManager>();
    if (coordinator == nullptr)
    {
        Platform::SceneManager& scenes = engine().sceneManager();
        // After the last level, and from a development scene outside the list, the game starts over.
        const int next = scene().buildIndex() + 1;
        // With 5 scenes in the list, index 3 leads to 4, while index 4 gives 5, which is out of
        // range, and so leads to 0.
        scenes.LoadScene(next < scenes.sceneCountInBuildSettings() ? next : 0);
        return;
    }
    // When a coordinator exists, its manager alone decides on the next level; the build index is
    // not consulted.
    if (coordinator->saveLoadManager)
    {
        coordinator->saveLoadManager->NextLevel();
    }
}

void VannickGoToScene::GoToSceneWithName(std::string name)
{
    Platform::Log::Info("going to scene '" + name + "'");
    Platform::SceneManager& scenes = engine().sceneManager();
    // Development scenes are loadable by name too, but the game's own transitions stay within the game.
    if (scenes.IsInGameBuildList(name))
    {
        scenes.LoadScene(name);
    }
    else
    {
        Platform::Log::Error("VannickGoToScene: scene '" + name + "' is not in the build list; nothing is loaded");
    }
    // Runs after a refused name too, so the player is not left frozen in a scene that stays
    // loaded.
    ReleasePlayer();
}

void VannickGoToScene::SetOrbTrigger()
{
    if (atOrbTrigger)
    {
        atOrbTrigger->value = false;
    }
}

void VannickGoToScene::Reflect(Platform::Reflector& r)
{
    // _collider and _movement are not registered, because Start and OnTriggerEnter fill them at
    // run time.
    r.Field("forceSwitch", &VannickGoToScene::forceSwitch);
    r.Field("timelineThreshold", &VannickGoToScene::timelineThreshold);
    r.Field("memoryDirection", &VannickGoToScene::memoryDirection);
    r.Field("destinationReached", &VannickGoToScene::destinationReached);
    r.Field("atOrbTrigger", &VannickGoToScene::atOrbTrigger);
    r.Method("MemoryTimeLineEnded", &VannickGoToScene::MemoryTimeLineEnded);
    r.Method("GoToSceneWithName", &VannickGoToScene::GoToSceneWithName);
    r.Method("SetOrbTrigger", &VannickGoToScene::SetOrbTrigger);
}

WISTMOOR_REGISTER_COMPONENT(VannickGoToScene);

} // namespace Wistmoor
