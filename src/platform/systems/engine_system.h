#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace Wistmoor::Platform
{

class Engine;
class Scene;

/// A per-engine service (physics, navigation, input, animation, audio) called at fixed points of the frame.
class EngineSystem
{
public:
    virtual ~EngineSystem() = default;

    /// A new scene's objects exist with their fields set, before any Awake.
    virtual void OnSceneCreated(Scene&) {}

    /// A new scene's objects have had Awake and OnEnable.
    virtual void OnSceneLoaded(Scene&) {}

    /// The scene is about to end its objects.
    virtual void OnSceneUnloading(Scene&) {}

    /// Frame step 1: input arrives. `realSeconds` is the real length of the frame.
    virtual void BeginFrame(float /*realSeconds*/) {}

    /// Frame step 3, after every FixedUpdate of a physics step: the world steps and contacts are reported.
    virtual void PhysicsStep(float /*stepSeconds*/) {}

    /// Frame step 6: agents move, animators advance; `deltaSeconds` is the scaled frame time.
    virtual void Animate(float /*deltaSeconds*/) {}

    /// After LateUpdate, before deferred destroys: the interface lays out, audio posts callbacks.
    virtual void LateFrame(float /*deltaSeconds*/) {}

    /// The engine is shutting down; scenes are already unloaded.
    virtual void Shutdown() {}
};

/// Systems every engine creates, registered by the engine's modules at start-up; lower order runs first.
class EngineSystemRegistry
{
public:
    using Factory = std::function<std::unique_ptr<EngineSystem>(Engine&)>;

    static bool Register(int order, Factory factory);

    static std::vector<std::pair<int, Factory>> Factories();
};

} // namespace Wistmoor::Platform
