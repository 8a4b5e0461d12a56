#pragma once

#include "platform/core/json.h"
#include "support/run_command.h"

#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// One line of a trace file: the game second, the event's kind and all its members.
struct TraceLine
{
    double t = 0;
    std::string ev;
    Platform::Json members;
};

/// The lines of a trace file written by `--trace`, in order.
std::vector<TraceLine> ReadTraceFile(const std::string& path);

/// A run of the game binary without a display and the trace it wrote.
struct HeadlessRun
{
    CommandResult result;
    std::vector<TraceLine> events;

    /// The events of one kind, in order.
    std::vector<TraceLine> Of(const std::string& ev) const;

    /// The states an enemy reported, in order.
    std::vector<std::string> StatesOf(const std::string& enemy) const;

    /// The `id`s of the checkpoints, in order.
    std::vector<int> Checkpoints() const;
};

/// Runs `binary --headless ARGUMENTS --trace FILE` with a trace file of its own, which is removed afterwards.
HeadlessRun RunHeadless(const std::string& binary, const std::string& arguments);

} // namespace Wistmoor::Testing
