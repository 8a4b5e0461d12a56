#pragma once

#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/preferences.h"

#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// One captured log message.
struct LogEntry
{
    Platform::LogType type;
    std::string message;
};

/// One captured trace event: its name and members (without the time).
struct TraceEntry
{
    float t;
    std::string event;
    Platform::Json members;
};

/// The world every test runs in: an engine with in-memory preferences, a captured log and trace, an empty scene to
/// build in, and a scripted clock of fixed frames.
class TestWorld
{
public:
    struct Options
    {
        /// Loads resources/assets and the build list like the game does.
        bool loadGameAssets = false;
        std::string preferencesPath = ":memory:";
        /// Echo log messages to stderr as well.
        bool echoLog = false;
    };

    TestWorld();
    explicit TestWorld(Options options);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    Platform::Engine& engine() { return *_engine; }

    /// The active scene (an empty one named "Test" until a scene is loaded).
    Platform::Scene& scene() { return *_engine->activeScene(); }

    Platform::Time& time() { return _engine->time(); }

    Platform::Preferences& preferences() { return _engine->preferences(); }

    Platform::AssetStore& assets() { return _engine->assets(); }

    /// The touch and keyboard state; queue touches here (or use InputDriver) for the next frame.
    Platform::Input& input() { return *_engine->GetSystem<Platform::Input>(); }

    /// Creates an active object in the active scene.
    Platform::GameObject& Create(const std::string& name, Platform::Transform* parent = nullptr)
    {
        return scene().CreateGameObject(name, parent);
    }

    /// Creates an object carrying one new component and returns the component.
    template <class T>
    T& CreateWith(const std::string& name)
    {
        return Create(name).AddComponent<T>();
    }

    /// Makes an asset in code.
    template <class T>
    T& Asset(const std::string& name)
    {
        T* made = assets().Create<T>(name);
        if (made == nullptr)
        {
            made = assets().Find<T>(name);
        }
        return *made;
    }

    /// Loads assets from JSON text; false when it had errors (see log()).
    bool LoadAssets(const std::string& json, const std::string& source = "test-assets.json")
    {
        return assets().LoadText(json, source);
    }

    /// Loads a scene from JSON text, replacing the active one.
    Platform::SceneLoadResult LoadScene(const std::string& json, const std::string& name = "TestScene");

    /// Runs `count` frames of `seconds` each (0.02 s: one physics step a frame).
    void StepFrames(int count, float seconds = 0.02f);

    /// Runs frames of `frameSeconds` until `seconds` of real time have passed.
    void StepSeconds(float seconds, float frameSeconds = 0.02f);

    const std::vector<LogEntry>& log() const { return _log; }

    /// How many captured messages of that level contain the text.
    int CountLog(Platform::LogType type, const std::string& text) const;

    /// Whether any captured message contains the text.
    bool LogContains(const std::string& text) const;

    void ClearLog() { _log.clear(); }

    const std::vector<TraceEntry>& trace() const { return _trace; }

    /// The captured trace events of one name.
    std::vector<TraceEntry> TraceOf(const std::string& event) const;

    void ClearTrace() { _trace.clear(); }

private:
    std::vector<LogEntry> _log;
    std::vector<TraceEntry> _trace;
    int _logHook = 0;
    int _traceSink = 0;
    std::unique_ptr<Platform::Engine> _engine;
};

} // namespace Wistmoor::Testing
