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
        if (auto system = factory(*this))
        {
            _systems.push_back(std::move(system));
        }
    }
    _sceneManager = std::make_unique<SceneManager>(*this);
    if (options.loadBuildList)
    {
        _sceneManager->LoadBuildList();
    }
}

Engine::~Engine()
{
    Engine* outer = currentEngine;
    currentEngine = this;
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
    _systems.push_back(std::move(system));
    return *_systems.back();
}

template <class Fn>
void Engine::ForEachRunning(Scene& scene, const char* hook, Fn fn)
{
    // Components added during the pass wait for the next frame's Start.
    const auto& components = scene.components();
    std::size_t count = components.size();
    for (std::size_t i = 0; i < count && i < components.size(); ++i)
    {
        Component* c = components[i];
        if (c == nullptr || !c->_started || c->destroyRequested() || !c->isActiveAndEnabled())
        {
            continue;
        }
        Scene::Call(*c, hook, [&] { fn(*c); });
        if (&scene != activeScene())
        {
            return;
        }
    }
}

void Engine::RunStarts(Scene& scene)
{
    const auto& components = scene.components();
    std::size_t count = components.size();
    for (std::size_t i = 0; i < count && i < components.size(); ++i)
    {
        Component* c = components[i];
        if (c == nullptr || c->_started || !c->_awoken || c->destroyRequested() || !c->isActiveAndEnabled())
        {
            continue;
        }
        c->_started = true;
        Scene::Call(*c, "Start", [&] { c->Start(); });
    }
}

void Engine::RunPhysicsSteps(Scene* scene)
{
    const double step = _time.fixedDeltaTime();
    _time._accumulator += _time._deltaTime;
    while (_time._accumulator + 1e-9 >= step)
    {
        _time._accumulator -= step;
        _time._inFixedStep = true;
        _time._fixedTime += step;
        ++_time._physicsSteps;
        if (scene != nullptr)
        {
            ForEachRunning(*scene, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
        }
        for (auto& s : _systems)
        {
            s->PhysicsStep(static_cast<float>(step));
        }
        _sequences.TickPhysicsStep();
        _time._inFixedStep = false;
    }
}

void Engine::Frame(float realSeconds)
{
    Engine* outer = currentEngine;
    currentEngine = this;

    // Rounded to microseconds so that a scripted clock adds up exactly.
    double real = std::max(0.0, std::round(static_cast<double>(realSeconds) * 1e6) / 1e6);
    ++_time._frameCount;
    _time._unscaledDeltaTime = real;
    _time._realTime += real;
    _time._deltaTime = std::min(real, Time::maximumDeltaTime) * _time._timeScale;
    _time._gameTime += _time._deltaTime;

    // 1. Input.
    for (auto& s : _systems)
    {
        s->BeginFrame(static_cast<float>(real));
    }
    Scene* scene = activeScene();
    // 2. Start.
    if (scene != nullptr)
    {
        RunStarts(*scene);
    }
    // 3. Physics steps.
    RunPhysicsSteps(scene);
    // 4. Update.
    if (scene != nullptr)
    {
        ForEachRunning(*scene, "Update", [](Component& c) { c.Update(); });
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
    if (scene != nullptr && scene == activeScene())
    {
        ForEachRunning(*scene, "LateUpdate", [](Component& c) { c.LateUpdate(); });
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

    currentEngine = outer == nullptr ? this : outer;
}

} // namespace Wistmoor::Platform
