/*
 * Sends each message to stderr and then to the registered hooks, in the caller's thread. The hook
 * list, the id counter and the stderr switch share one mutex, which is held only while they are
 * read or changed, never while a hook runs.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <execinfo.h>
#include <mutex>
#include <vector>

namespace Wistmoor::Platform
{

namespace
{

struct LogState
{
    std::mutex mutex;
    std::vector<std::pair<int, Log::Hook>> hooks;
    int nextId = 1;
    bool stderrEnabled = true;
};

LogState& State()
{
    // Built on first use, so logging also works from the constructors of other static objects.
    static LogState state;
    return state;
}

std::string CaptureStackTrace()
{
    void* frames[32];
    int count = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, count);
    std::string trace;
    if (symbols == nullptr)
    {
        return trace;
    }
    // Skip the frames of the log itself.
    for (int i = 2; i < count; ++i)
    {
        trace += symbols[i];
        trace += '\n';
    }
    // The library returns the whole array as one allocation, so the single strings must not be
    // freed.
    std::free(symbols);
    return trace;
}

// One flag per thread: a hook running on one thread does not keep another thread's messages from
// the hooks.
thread_local bool insideHook = false;

} // namespace

const char* LogTypeName(LogType type)
{
    switch (type)
    {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "Log";
}

void Log::Write(LogType type, const std::string& message)
{
    LogState& state = State();
    std::vector<std::pair<int, Hook>> hooks;
    bool toStderr;
    {
        std::lock_guard lock(state.mutex);
        // Working on a copy lets a hook add or remove hooks without deadlocking on the mutex. A
        // hook removed meanwhile by another thread may therefore still get this message.
        hooks = state.hooks;
        toStderr = state.stderrEnabled;
    }
    if (toStderr)
    {
        std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), message.c_str());
    }
    // A hook that logs would recurse forever; its own messages reach stderr only.
    if (hooks.empty() || insideHook)
    {
        return;
    }
    insideHook = true;
    // Taken only once a hook is sure to run, since walking and naming the frames is slow.
    std::string trace = CaptureStackTrace();
    for (auto& [id, hook] : hooks)
    {
        hook(message, trace, type);
    }
    insideHook = false;
}

int Log::AddHook(Hook hook)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    int id = state.nextId++;
    state.hooks.emplace_back(id, std::move(hook));
    return id;
}

void Log::RemoveHook(int id)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.hooks, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetStderrEnabled(bool enabled)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.stderrEnabled = enabled;
}

} // namespace Wistmoor::Platform
