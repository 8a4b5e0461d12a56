#pragma once

#include <memory>
#include <vector>

namespace Wistmoor::Platform
{

class AssetStore;
class Engine;
class EngineSystem;
class SequenceScheduler;
class Time;
class TimerQueue;

/// What the scenes of an engine use of it, handed to the scene manager by the engine that owns both. The scenes
/// call the services; `engine` they only pass on, to game code and to the worlds of engine systems.
struct SceneServices
{
    Engine& engine;
    Time& time;
    SequenceScheduler& sequences;
    TimerQueue& timers;
    AssetStore& assets;
    const std::vector<std::unique_ptr<EngineSystem>>& systems;
};

} // namespace Wistmoor::Platform
