#include "platform/services/native_array.h"

#include "platform/core/log.h"

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <mutex>

namespace Wistmoor::Platform
{

namespace
{

struct AllocationRecord
{
    std::string description;
    Allocator allocator;
};

struct AllocationTracker
{
    std::mutex mutex;
    // Ordered by id so that the report lists allocations in the order they were made.
    std::map<int, AllocationRecord> live;
    int nextId = 1;
};

AllocationTracker& Tracker()
{
    // Never destroyed: an array disposed from another static's destructor at exit must still find it. It stays
    // reachable through this pointer, so leak checkers do not count it.
    static AllocationTracker* tracker = new AllocationTracker;
    return *tracker;
}

std::string Describe(const char* container, const std::type_info& element)
{
    return std::string(container) + "<" + NativeDetail::TypeName(element) + ">";
}

} // namespace

const char* AllocatorName(Allocator allocator)
{
    switch (allocator)
    {
        case Allocator::Temp:
            return "Temp";
        case Allocator::TempJob:
            return "TempJob";
        case Allocator::Persistent:
            return "Persistent";
    }
    return "Persistent";
}

int NativeAllocations::ReportUndisposed()
{
    // Copy out first: the log runs hooks, and a hook that touched native arrays would otherwise deadlock.
    std::vector<AllocationRecord> undisposed;
    {
        AllocationTracker& tracker = Tracker();
        std::lock_guard lock(tracker.mutex);
        for (const auto& [id, record] : tracker.live)
        {
            undisposed.push_back(record);
        }
    }
    for (const AllocationRecord& record : undisposed)
    {
        Log::Error(record.description + " (" + AllocatorName(record.allocator) +
                   ") was never disposed; call Dispose() when done with it");
    }
    return static_cast<int>(undisposed.size());
}

int NativeAllocations::LiveCount()
{
    AllocationTracker& tracker = Tracker();
    std::lock_guard lock(tracker.mutex);
    return static_cast<int>(tracker.live.size());
}

void NativeAllocations::Reset()
{
    AllocationTracker& tracker = Tracker();
    std::lock_guard lock(tracker.mutex);
    tracker.live.clear();
}

namespace NativeDetail
{

std::string TypeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    // "NativeArray<Vector3>" reads better in a report than the fully qualified engine name.
    for (const std::string prefix : {"Wistmoor::Platform::", "Wistmoor::"})
    {
        for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix))
        {
            name.erase(at, prefix.size());
        }
    }
    return name;
}

int Register(const char* container, const std::type_info& element, int length, Allocator allocator)
{
    std::string description = Describe(container, element);
    if (length >= 0)
    {
        description += " of length " + std::to_string(length);
    }
    AllocationTracker& tracker = Tracker();
    std::lock_guard lock(tracker.mutex);
    int id = tracker.nextId++;
    tracker.live.emplace(id, AllocationRecord{std::move(description), allocator});
    return id;
}

void Unregister(int id)
{
    AllocationTracker& tracker = Tracker();
    std::lock_guard lock(tracker.mutex);
    tracker.live.erase(id);
}

void ReportBadIndex(const char* container, const std::type_info& element, int index, int length, bool created)
{
    if (!created)
    {
        Log::Error(Describe(container, element) + " is not created or was disposed; index " + std::to_string(index) +
                   " was ignored. Create it with a length and an allocator before use");
        return;
    }
    Log::Error(Describe(container, element) + " index " + std::to_string(index) + " is out of range (length " +
               std::to_string(length) + "); the access was ignored");
}

void ReportMisuse(const char* container, const std::type_info& element, const std::string& what)
{
    Log::Error(Describe(container, element) + " " + what);
}

} // namespace NativeDetail

} // namespace Wistmoor::Platform
