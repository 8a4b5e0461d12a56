#pragma once

#include "arguments.h"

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

/// The build index `--scene` names (a build index or a scene name; a name outside the list is placed after it for
/// this run; empty starts index 0), or -1 with a message on stderr when the build list is empty.
int StartSceneIndex(Platform::SceneManager& scenes, const std::string& scene);

/// Traces every scene load of `scenes` as {"ev":"scene","index","name"}.
void TraceSceneLoads(Platform::SceneManager& scenes);

/// Runs the game without a window; returns the process status (0 ok, 1 bad input, 2 a scene failed to load or the
/// input script has a malformed line, 3 the credits were not reached with `untilEnd`).
int RunHeadless(const RunOptions& options);

} // namespace Wistmoor::App
