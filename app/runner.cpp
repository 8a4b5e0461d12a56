#include "runner.h"

#include "frame_clock.h"
#include "platform/audio/audio_engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/preferences.h"
#include "platform/services/resources.h"
#include "screenshots.h"
#include "trace_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace Wistmoor::App
{

using namespace Wistmoor::Platform;

namespace
{

bool IsIndex(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Writes each trace event as one compact JSON line: {"t":..., "ev":..., members...}.
class TraceWriter
{
public:
    TraceWriter(Engine& engine, std::ostream& out)
        : _engine(engine)
        , _out(out)
    {
        _sink = Trace::AddSink([this](const std::string& event, const Json& members) { Write(event, members); });
    }

    ~TraceWriter()
    {
        Trace::RemoveSink(_sink);
        _out.flush();
    }

    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    /// Motion-matching choices and their searches come five times a second; they are written only on request.
    bool traceMotion = false;

private:
    void Write(const std::string& event, const Json& members)
    {
        if (!traceMotion && (event == "motion" || event == "motionSearch"))
        {
            return;
        }
        Json line = Json::object();
        line["t"] = _engine.time().time();
        line["ev"] = event;
        if (members.is_object())
        {
            for (const auto& [key, value] : members.items())
            {
                line[key] = value;
            }
        }
        _out << DumpJson(line) << '\n';
    }

    Engine& _engine;
    std::ostream& _out;
    int _sink = 0;
};

// Log messages become "log" trace events for as long as it lives, so that the trace and the summary show them.
class LogToTrace
{
public:
    LogToTrace()
        : _hook(Log::AddHook(
              [](const std::string& message, const std::string&, LogType type) {
                  Trace::Emit("log", Json{{"level", LogTypeName(type)}, {"msg", message}});
              }))
    {
    }

    ~LogToTrace() { Log::RemoveHook(_hook); }

    LogToTrace(const LogToTrace&) = delete;
    LogToTrace& operator=(const LogToTrace&) = delete;

private:
    int _hook;
};

// Keeps the log's messages from the start of a run until the trace and the summary listen, then hands them over:
// the preference store opens (and may fail) before either exists, and with the summary on stderr is off by then.
class EarlyLog
{
public:
    EarlyLog()
        : _hook(Log::AddHook([this](const std::string& message, const std::string&, LogType type)
                             { _messages.emplace_back(type, message); }))
    {
    }

    ~EarlyLog() { Stop(); }

    EarlyLog(const EarlyLog&) = delete;
    EarlyLog& operator=(const EarlyLog&) = delete;

    /// Stops keeping messages: from here on the trace or the summary hears them itself.
    void Stop()
    {
        if (_hook != 0)
        {
            Log::RemoveHook(_hook);
            _hook = 0;
        }
    }

    /// Gives the kept messages to the trace as "log" events, in their order.
    void HandOver()
    {
        Stop();
        for (const auto& [type, message] : _messages)
        {
            Trace::Emit("log", Json{{"level", LogTypeName(type)}, {"msg", message}});
        }
        _messages.clear();
    }

private:
    int _hook;
    std::vector<std::pair<LogType, std::string>> _messages;
};

// Feeds the trace into a summary while it lives.
class SummarySink
{
public:
    SummarySink(Engine& engine, TraceSummary& summary)
        : _sink(Trace::AddSink([&engine, &summary](const std::string& event, const Json& members)
                               { summary.Add(engine.time().time(), event, members); }))
    {
    }

    ~SummarySink() { Trace::RemoveSink(_sink); }

    SummarySink(const SummarySink&) = delete;
    SummarySink& operator=(const SummarySink&) = delete;

private:
    int _sink;
};

} // namespace

struct RunTrace::Writer
{
    Writer(Engine& engine, std::ostream& out)
        : trace(engine, out)
    {
    }

    TraceWriter trace;
    LogToTrace log;
};

std::unique_ptr<RunTrace> RunTrace::Open(Engine& engine, const RunOptions& options, std::string& error)
{
    if (options.tracePath.empty())
    {
        return nullptr;
    }
    std::unique_ptr<RunTrace> made(new RunTrace());
    std::ostream* out = &std::cout;
    if (options.tracePath != "-")
    {
        auto file = std::make_unique<std::ofstream>(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!*file)
        {
            error = "cannot write the trace file " + options.tracePath;
            return nullptr;
        }
        out = file.get();
        made->_file = std::move(file);
    }
    else
    {
        // Log lines would interleave with the trace on stdout; they go into it instead.
        Log::SetStderrEnabled(false);
    }
    made->_writer = std::make_unique<Writer>(engine, *out);
    made->_writer->trace.traceMotion = options.traceMotion;
    return made;
}

RunTrace::~RunTrace()
{
    // The writer flushes into the file, so it goes first.
    _writer.reset();
    _file.reset();
}

void ApplyDemo(RunOptions& options)
{
    if (options.inputScript.empty())
    {
        options.inputScript = Resources::Root() + "/demo/walkthrough.input";
    }
    if (!options.secondsGiven)
    {
        // A bound, not the length: the run stops when the credits end.
        options.seconds = 1800;
    }
    if (options.preferencesPath.empty())
    {
        options.preferencesPath = ":memory:";
    }
    options.summary = true;
    options.untilEnd = true;
}

int StartSceneIndex(SceneManager& scenes, const std::string& scene)
{
    int index = 0;
    if (IsIndex(scene))
    {
        index = std::atoi(scene.c_str());
    }
    else if (!scene.empty())
    {
        index = scenes.BuildIndexOf(scene);
        if (index < 0)
        {
            index = scenes.AddDevelopmentScene(scene);
        }
    }
    if (scenes.buildList().empty())
    {
        std::cerr << "wistmoor: the build list is empty; start a scene with --scene NAME\n";
        return -1;
    }
    return index;
}

void TraceSceneLoads(SceneManager& scenes)
{
    scenes.AddSceneLoadedHandler(
        [](Scene& scene) {
            Trace::Emit("scene", Json{{"index", scene.buildIndex()}, {"name", scene.name()}});
        });
}

int RunHeadless(const RunOptions& options)
{
    EarlyLog early;
    // The script is read before anything starts, so that a malformed line stops the run before its first frame.
    InputScriptParseResult script;
    if (!options.inputScript.empty())
    {
        script = LoadInputScript(options.inputScript);
        if (!script.ok())
        {
            std::cerr << "wistmoor: " << script.error << "\n";
            return 2;
        }
    }
    // With the summary on stdout, log lines would interleave with it; it lists them instead.
    if (options.summary)
    {
        Log::SetStderrEnabled(false);
    }

    EngineOptions engineOptions;
    engineOptions.preferencesPath =
        options.preferencesPath.empty() ? Preferences::DefaultPath() : options.preferencesPath;
    Engine engine(engineOptions);
    if (!options.inputScript.empty())
    {
        if (Input* input = engine.GetSystem<Input>())
        {
            input->PlayScript(std::move(script.script));
        }
    }
    std::string traceError;
    early.Stop();
    std::unique_ptr<RunTrace> trace = RunTrace::Open(engine, options, traceError);
    if (!traceError.empty())
    {
        std::cerr << "wistmoor: " << traceError << "\n";
        return 1;
    }
    TraceSummary summary;
    std::unique_ptr<SummarySink> summarySink;
    std::unique_ptr<LogToTrace> logToTrace;
    if (options.summary || options.untilEnd)
    {
        summarySink = std::make_unique<SummarySink>(engine, summary);
        // The trace already turns log messages into events; without one the summary needs them too.
        if (trace == nullptr)
        {
            logToTrace = std::make_unique<LogToTrace>();
        }
    }
    early.HandOver();

    if (Input* input = engine.GetSystem<Input>())
    {
        input->SetScreenSize(options.windowWidth, options.windowHeight);
        input->SetSafeAreaInsets({options.safeArea[0], options.safeArea[1], options.safeArea[2], options.safeArea[3]});
    }
    AudioEngine* audio = options.audioOutPath.empty() ? nullptr : engine.GetSystem<AudioEngine>();
    if (audio != nullptr)
    {
        audio->StartCapture();
    }

    SceneManager& scenes = engine.sceneManager();
    const int index = StartSceneIndex(scenes, options.scene);
    if (index < 0)
    {
        return 2;
    }
    scenes.AddSceneLoadedHandler(
        [](Scene& scene) {
            Trace::Emit("scene", Json{{"index", scene.buildIndex()}, {"name", scene.name()}});
        });
    SceneLoadResult loaded = scenes.LoadSceneNow(index);
    if (!loaded.ok)
    {
        Log::SetStderrEnabled(true);
        std::cerr << "wistmoor: " << loaded.error << "\n";
        return 2;
    }

    // Without EGL the writer is not made (and says why); the run goes on without pictures.
    std::unique_ptr<ScreenshotWriter> screenshots;
    if (!options.screenshotFolder.empty())
    {
        screenshots = ScreenshotWriter::Start(options);
    }

    // The display runs at --fps, or unevenly with a jittered clock; the game steps in whole physics steps of it.
    DisplayClock display(options.fps, options.fpsJitter, options.fpsJitterSeed);
    SteadyFrames steady;
    auto stop = [&]
    {
        return engine.application().quitRequested() ||
               (options.untilScene >= 0 && engine.activeScene() != nullptr &&
                engine.activeScene()->buildIndex() == options.untilScene) ||
               (options.untilEnd && summary.creditsEnded());
    };
    const auto end = static_cast<std::int64_t>(std::llround(static_cast<double>(options.seconds) * 1e6));
    while (display.now() < end)
    {
        const std::int64_t before = display.now();
        steady.Advance(engine, std::min(display.Next(), end - before), stop);
        if (screenshots != nullptr)
        {
            screenshots->AfterFrame(engine);
        }
        if (stop())
        {
            break;
        }
    }
    std::string audioError;
    if (audio != nullptr && !audio->WriteCapture(options.audioOutPath, audioError))
    {
        std::cerr << "wistmoor: " << audioError << "\n";
        return 1;
    }
    logToTrace.reset();
    summary.RunEnded(engine.time().time());
    if (options.summary)
    {
        summary.Print(std::cout);
        std::cout.flush();
    }
    if (options.untilEnd && !summary.creditsEnded())
    {
        std::cerr << "wistmoor: the run ended before the credits did\n";
        return 3;
    }
    return 0;
}

} // namespace Wistmoor::App
