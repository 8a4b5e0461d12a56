/*
 * Passes each event to the registered sinks in the order they were added, on the caller's stack.
 */
#include "platform/core/trace.h"

#include <vector>

namespace Wistmoor::Platform
{

namespace
{

// Main thread only: events come from the game's own calls.
struct Sinks
{
    std::vector<std::pair<int, Trace::Sink>> sinks;
    int nextId = 1;
};

Sinks& State()
{
    static Sinks s;
    return s;
}

} // namespace

int Trace::AddSink(Sink sink)
{
    int id = State().nextId++;
    State().sinks.emplace_back(id, std::move(sink));
    return id;
}

void Trace::RemoveSink(int id)
{
    std::erase_if(State().sinks, [id](const auto& s) { return s.first == id; });
}

bool Trace::enabled()
{
    return !State().sinks.empty();
}

void Trace::Emit(const std::string& event, const Json& members)
{
    // A copy, so a sink may add or remove sinks while the event goes out; such changes count from
    // the next event.
    auto sinks = State().sinks;
    for (auto& [id, sink] : sinks)
    {
        sink(event, members);
    }
}

} // namespace Wistmoor::Platform
