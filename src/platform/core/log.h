#pragma once

#include <functional>
#include <string>

namespace Wistmoor::Platform
{

/// The level of a log message; the numeric values are the order the development panel and the trace use.
enum class LogType
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

/// The name of a level as the trace and the panel print it: "Error", "Assert", "Warning", "Log", "Exception".
const char* LogTypeName(LogType type);

/// The process-wide log: every message goes to stderr (unless muted) and to every registered hook.
class Log
{
public:
    /// Receives every message with its stack trace (one frame a line, may be empty) and level.
    using Hook = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

    static void Info(const std::string& message) { Write(LogType::Log, message); }

    static void Warning(const std::string& message) { Write(LogType::Warning, message); }

    static void Error(const std::string& message) { Write(LogType::Error, message); }

    static void Assert(const std::string& message) { Write(LogType::Assert, message); }

    static void Exception(const std::string& message) { Write(LogType::Exception, message); }

    static void Write(LogType type, const std::string& message);

    /// Adds a hook; the returned id removes it again. Hooks run in the order added, on the calling thread.
    static int AddHook(Hook hook);

    static void RemoveHook(int id);

    /// Silences stderr (hooks still run); tests use it to keep their output readable.
    static void SetStderrEnabled(bool enabled);
};

} // namespace Wistmoor::Platform
