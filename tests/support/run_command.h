#pragma once

#include <string>

namespace Wistmoor::Testing
{

/// What a shell command line did: its exit status (-1 when it did not exit normally) and its stdout and stderr
/// together.
struct CommandResult
{
    int status = -1;
    std::string output;
};

/// Runs `command` through the shell and waits for it; stderr is captured with stdout.
CommandResult RunCommand(const std::string& command);

} // namespace Wistmoor::Testing
