#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace Wistmoor::Platform
{
class Engine;
class SceneManager;
} // namespace Wistmoor::Platform

namespace Wistmoor::App
{

/// The command line of `wistmoor`.
struct RunOptions
{
    bool headless = false;
    bool demo = false;
    /// A build index or a scene name; empty starts the first scene of the build list.
    std::string scene;
    std::string inputScript;
    /// Game seconds to run headless.
    float seconds = 10;
    /// Stop once this build index has loaded (-1: never).
    int untilScene = -1;
    /// Where the JSON-lines trace goes: a file, "-" for stdout, empty for none.
    std::string tracePath;
    /// Also trace the player's motion-matching choices ("motion" events with the clip and frame).
    bool traceMotion = false;
    /// The preference file; empty uses the default place.
    std::string preferencesPath;
    /// Frames per second of the scripted clock; in a window, the most frames drawn per second.
    int fps = 50;
    /// Whether --seconds / --fps were given (a window runs until it is closed, at 60 frames per second, unless).
    bool secondsGiven = false;
    bool fpsGiven = false;
    /// Headless: the folder PNG frames are written to (empty: none) and the game seconds between two of them.
    std::string screenshotFolder;
    float screenshotEvery = 1;
    /// The window's size, and the size of headless screenshots, in pixels.
    int windowWidth = 1280;
    int windowHeight = 720;
    /// Starts with the debug overlay shown (F1 toggles it in a window).
    bool debugDraw = false;
    /// Headless: prints a readable summary of the run at its end (scenes, checkpoints, deaths, enemies, events).
    bool summary = false;
    /// Headless: stops once the credits have ended, and fails (status 3) when the run ends before they did.
    bool untilEnd = false;
};

/// The headless demo: the whole game played by resources/demo/walkthrough.input from a fresh, in-memory saved game
/// (the player's own is never touched), summarised, until the credits end. Fills what the command line left open.
void ApplyDemo(RunOptions& options);

/// A run's trace while it lives: every trace event as one JSON line {"t", "ev", members...} to the --trace file or
/// stdout, with the log's messages among them as "log" events.
class RunTrace
{
public:
    /// Starts the trace `options` asks for; null when tracePath is empty, or with `error` set when the file cannot
    /// be written. Log messages stop going to stderr while the trace is on stdout.
    static std::unique_ptr<RunTrace> Open(Platform::Engine& engine, const RunOptions& options, std::string& error);

    ~RunTrace();

    RunTrace(const RunTrace&) = delete;
    RunTrace& operator=(const RunTrace&) = delete;

private:
    RunTrace() = default;

    struct Writer;
    std::unique_ptr<std::ostream> _file;
    std::unique_ptr<Writer> _writer;
};

/// Reads the command line; false with `error` naming the bad argument.
bool ParseArguments(int argc, char** argv, RunOptions& options, std::string& error);

/// The usage text.
const char* Usage();

/// The build index `--scene` names (a build index or a scene name; a name outside the list is placed after it for
/// this run; empty starts index 0), or -1 with a message on stderr when the build list is empty.
int StartSceneIndex(Platform::SceneManager& scenes, const std::string& scene);

/// Traces every scene load of `scenes` as {"ev":"scene","index","name"}.
void TraceSceneLoads(Platform::SceneManager& scenes);

/// Runs the game without a window; returns the process status (0 ok, 1 bad input, 2 a scene failed to load or the
/// input script has a malformed line, 3 the credits were not reached with `untilEnd`).
int RunHeadless(const RunOptions& options);

} // namespace Wistmoor::App
