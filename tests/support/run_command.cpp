/*
 * Runs a shell command through a pipe, reads its output to the end before collecting the exit
 * status, and returns the default result when the pipe cannot be opened.
 */
#include "support/run_command.h"

#include <cstdio>
#include <sys/wait.h>

namespace Wistmoor::Testing
{

CommandResult RunCommand(const std::string& command)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
    {
        return {};
    }
    CommandResult result;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    {
        result.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace Wistmoor::Testing
