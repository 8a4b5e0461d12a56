#pragma once

#include "platform/systems/engine_system.h"
#include "platform/timing/scheduler.h"
#include "platform/timing/time.h"

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace Wistmoor::Platform
{

class Application;
class AssetStore;
class Preferences;
class Quality;
class Scene;
class SceneManager;

struct EngineOptions
{
    /// The preference file; ":memory:" keeps preferences in memory (tests).
    std::string preferencesPath = ":memory:";
    /// Loads every asset file under resources/assets at start-up.
    bool loadAssets = true;
    /// Reads the build list from resources/scenes/build.json.
    bool loadBuildList = true;
};

/// Runs the game: one frame per `Frame` call, in this order:
/// 1 input; 2 Start of components not started yet; 3 physics steps (FixedUpdate, world step, contacts, sequences
/// waiting for a step); 4 Update; 5 due delayed calls and timers, then sequences whose wait is over; 6 agents and
/// animators; 7 LateUpdate; 8 deferred destroys, then a requested scene load.
class Engine
{
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine running on this thread (the latest one created that still exists).
    static Engine* Current();

    /// Runs one frame of `realSeconds` of real time.
    void Frame(float realSeconds);

    Time& time() { return _time; }

    SceneManager& sceneManager() { return *_sceneManager; }

    /// The active scene, or null before the first load.
    Scene* activeScene();

    AssetStore& assets() { return *_assets; }

    Preferences& preferences() { return *_preferences; }

    Quality& quality() { return *_quality; }

    Application& application() { return *_application; }

    SequenceScheduler& sequences() { return _sequences; }

    TimerQueue& timers() { return _timers; }

    /// The system of type T, or null.
    template <class T>
    T* GetSystem() const
    {
        for (const auto& s : _systems)
        {
            if (auto* t = dynamic_cast<T*>(s.get()))
            {
                return t;
            }
        }
        return nullptr;
    }

    /// Adds a system after the registered ones (tests, tools).
    EngineSystem& AddSystem(std::unique_ptr<EngineSystem> system);

    const std::vector<std::unique_ptr<EngineSystem>>& systems() const { return _systems; }

private:
    void RunPhysicsSteps(Scene* scene);
    /// The scene the frame began with while it is still the active one, else null.
    Scene* StillRunning(Scene* scene);

    Engine* _previous;
    Time _time;
    SequenceScheduler _sequences;
    TimerQueue _timers;
    std::unique_ptr<Preferences> _preferences;
    std::unique_ptr<AssetStore> _assets;
    std::unique_ptr<Quality> _quality;
    std::unique_ptr<Application> _application;
    std::vector<std::unique_ptr<EngineSystem>> _systems;
    std::unique_ptr<SceneManager> _sceneManager;
};

} // namespace Wistmoor::Platform
