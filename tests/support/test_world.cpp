/*
 * Wraps an engine for tests: hooks copy log messages and trace events into vectors, and the step
 * methods drive the clock frame by frame. The hooks capture `this`, so they are in place before
 * the engine is built and are removed only after it is gone; messages from its start and its
 * teardown are thus captured too.
 */
#include "support/test_world.h"

namespace Wistmoor::Testing
{

TestWorld::TestWorld()
    : TestWorld(Options{})
{
}

TestWorld::TestWorld(Options options)
{
    Platform::Log::SetStderrEnabled(options.echoLog);
    _logHook = Platform::Log::AddHook(
        [this](const std::string& message, const std::string&, Platform::LogType type) {
            _log.push_back(LogEntry{type, message});
        });
    _traceSink = Platform::Trace::AddSink(
        [this](const std::string& event, const Platform::Json& members)
        {
            // The pointer is still null while the engine is being constructed, so events from that
            // phase get time 0.
            float t = _engine ? _engine->time().time() : 0.0f;
            _trace.push_back(TraceEntry{t, event, members});
        });
    Platform::EngineOptions engineOptions;
    engineOptions.preferencesPath = options.preferencesPath;
    engineOptions.loadAssets = options.loadGameAssets;
    engineOptions.loadBuildList = options.loadGameAssets;
    _engine = std::make_unique<Platform::Engine>(engineOptions);
    _engine->sceneManager().CreateEmptyScene("Test");
}

TestWorld::~TestWorld()
{
    // Must come first, while the hooks and the vectors they fill still exist.
    _engine.reset();
    Platform::Trace::RemoveSink(_traceSink);
    Platform::Log::RemoveHook(_logHook);
    Platform::Log::SetStderrEnabled(true);
}

Platform::SceneLoadResult TestWorld::LoadScene(const std::string& json, const std::string& name)
{
    return _engine->sceneManager().LoadSceneFromText(json, name);
}

void TestWorld::StepFrames(int count, float seconds)
{
    for (int i = 0; i < count; ++i)
    {
        _engine->Frame(seconds);
    }
}

void TestWorld::StepSeconds(float seconds, float frameSeconds)
{
    // Rounds to the nearest frame count, since plain truncation could lose a frame: 3.1 / 0.02 may
    // come out just under 155.
    int frames = static_cast<int>(seconds / frameSeconds + 0.5f);
    StepFrames(frames, frameSeconds);
}

int TestWorld::CountLog(Platform::LogType type, const std::string& text) const
{
    int n = 0;
    for (const LogEntry& e : _log)
    {
        n += e.type == type && e.message.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

bool TestWorld::LogContains(const std::string& text) const
{
    for (const LogEntry& e : _log)
    {
        if (e.message.find(text) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

std::vector<TraceEntry> TestWorld::TraceOf(const std::string& event) const
{
    std::vector<TraceEntry> found;
    for (const TraceEntry& e : _trace)
    {
        if (e.event == event)
        {
            found.push_back(e);
        }
    }
    return found;
}

} // namespace Wistmoor::Testing
