#pragma once

#include "platform/core/json.h"

#include <functional>
#include <string>

namespace Wistmoor::Platform
{

/// The run's event stream: what the headless runner writes as JSON lines and what tests inspect.
///
/// Emitters give the event name and its members in order; the sink adds the game time.
class Trace
{
public:
    using Sink = std::function<void(const std::string& event, const Json& members)>;

    /// Adds a sink; the returned id removes it.
    static int AddSink(Sink sink);

    static void RemoveSink(int id);

    /// True while at least one sink listens; emitters may skip building members otherwise.
    static bool enabled();

    /// Sends one event to every sink; `members` is an object (or null for none).
    static void Emit(const std::string& event, const Json& members = Json());
};

} // namespace Wistmoor::Platform
