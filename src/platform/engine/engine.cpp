/*
 * Builds the services, the systems that registered factories return and the scene manager, then
 * steps them in a fixed order each frame. Factories collect in a mutex-guarded table and are read,
 * sorted, when an engine is constructed. A thread-local pointer names the current engine; the
 * constructor, the destructor and `Frame` each set it while they work. A scene that stops being
 * active gets no further phases that frame, while systems, timers and sequences carry on.
 */
#include "platform/engine/engine.h"

#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/native_array.h"
#include "platform/services/preferences.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Wistmoor::Platform
{

namespace
{

thread_local Engine* currentEngine = nullptr;

struct SystemFactories
{
    std::mutex mutex;
    std::vector<std::pair<int, EngineSystemRegistry::Factory>> factories;
};

SystemFactories& FactoryTable()
{
    // Registrations run while other source files initialise their statics, in no fixed order
    // between files, so the table is built on first use.
    static SystemFactories f;
    return f;
}

} // namespace

bool EngineSystemRegistry::Register(int order, Factory factory)
{
    auto& f = FactoryTable();
    std::lock_guard lock(f.mutex);
    f.factories.emplace_back(order, std::move(factory));
    return true;
}

std::vector<std::pair<int, EngineSystemRegistry::Factory>> EngineSystemRegistry::Factories()
{
    auto& f = FactoryTable();
    std::lock_guard lock(f.mutex);
    // Sorting a copy lets the caller run the factories with the mutex free. Equal orders keep
    // their registration order: 20, 10a, 10b comes out as 10a, 10b, 20.
    auto copy = f.factories;
    std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return copy;
}

Engine::Engine(EngineOptions options)
    : _previous(currentEngine)
    , _sequences(_time)
    , _timers(_time)
{
    currentEngine = this;
    _preferences = std::make_unique<Preferences>(options.preferencesPath);
    _assets = std::make_unique<AssetStore>();
    _quality = std::make_unique<Quality>();
    _application = std::make_unique<Application>(_time);
    if (options.loadAssets)
    {
        _assets->LoadFolder(Resources::Root() + "/assets");
    }
    for (auto& [order, factory] : EngineSystemRegistry::Factories())
    {
        // A factory may return null to add no system.
        if (auto system = factory(*this))
        {
            _systems.push_back(std::move(system));
        }
    }
    _sceneManager =
        std::make_unique<SceneManager>(SceneServices{*this, _time, _sequences, _timers, *_assets, _systems});
    if (options.loadBuildList)
    {
        _sceneManager->LoadBuildList();
    }
}

Engine::~Engine()
{
    Engine* outer = currentEngine;
    currentEngine = this;
    // Scenes unload while systems and assets are still alive, and every system shuts down before
    // the first one is destroyed.
    _sceneManager->UnloadAll();
    _sequences.Clear();
    _timers.Clear();
    for (auto& s : _systems)
    {
        s->Shutdown();
    }
    _systems.clear();
    _sceneManager.reset();
    _assets->Clear();
#ifdef WISTMOOR_CHECKED
    NativeAllocations::ReportUndisposed();
#endif
    currentEngine = outer == this ? _previous : outer;
}

Engine* Engine::Current()
{
    return currentEngine;
}

Scene* Engine::activeScene()
{
    return _sceneManager->activeScene();
}

EngineSystem& Engine::AddSystem(std::unique_ptr<EngineSystem> system)
{
    // Growing the vector moves only the pointers, so the returned reference stays valid. A call
    // from inside a system's frame callback would invalidate the running loop over `_systems`.
    _systems.push_back(std::move(system));
    return *_systems.back();
}

void Engine::RunPhysicsSteps(Scene* scene)
{
    _time.AccumulateFixedTime();
    while (_time.BeginFixedStep())
    {
        // Checked again in each step, since a step can replace the scene; systems and sequences
        // step regardless.
        if (Scene* running = StillRunning(scene))
        {
            running->RunFixedUpdates();
        }
        for (auto& s : _systems)
        {
            s->PhysicsStep(_time.fixedDeltaTime());
        }
        _sequences.TickPhysicsStep();
        _time.EndFixedStep();
    }
}

Scene* Engine::StillRunning(Scene* scene)
{
    return scene != nullptr && scene == activeScene() ? scene : nullptr;
}

void Engine::Frame(float realSeconds)
{
    Engine* outer = currentEngine;
    currentEngine = this;

    double real = _time.BeginFrame(static_cast<double>(realSeconds));

    // 1. Input.
    for (auto& s : _systems)
    {
        s->BeginFrame(static_cast<float>(real));
    }
    // The scene's phases run on the scene the frame began with; one that a call replaced gets no further calls.
    Scene* scene = activeScene();
    // 2. Start.
    if (Scene* running = StillRunning(scene))
    {
        running->RunStarts();
    }
    // 3. Physics steps.
    RunPhysicsSteps(scene);
    // 4. Update.
    if (Scene* running = StillRunning(scene))
    {
        running->RunUpdates();
    }
    // 5. Delayed calls and timers, then sequences.
    _timers.Tick();
    _sequences.TickFrame();
    // 6. Agents and animators.
    for (auto& s : _systems)
    {
        s->Animate(_time.deltaTime());
    }
    // 7. LateUpdate.
    if (Scene* running = StillRunning(scene))
    {
        running->RunLateUpdates();
    }
    for (auto& s : _systems)
    {
        s->LateFrame(_time.deltaTime());
    }
    // 8. Deferred destroys, then a requested scene load.
    if (Scene* active = activeScene())
    {
        active->ProcessDestroys();
    }
    _sceneManager->ProcessPendingLoad();

    // If no engine was current on this thread before, this one stays current after the frame.
    currentEngine = outer == nullptr ? this : outer;
}

} // namespace Wistmoor::Platform
