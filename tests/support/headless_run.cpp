/*
 * Runs the game binary as a child process and turns the trace it leaves into events that tests can
 * filter. RunHeadless picks a trace path, waits for the command, then parses and deletes the file;
 * the query methods scan the events in file order.
 */
#include "support/headless_run.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace Wistmoor::Testing
{

std::vector<TraceLine> ReadTraceFile(const std::string& path)
{
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    std::string line;
    // A file that cannot be opened yields no lines, so the result is empty.
    while (std::getline(in, line))
    {
        Platform::Json j = Platform::ParseJson(line, path).value;
        lines.push_back(TraceLine{j.value("t", 0.0), j.value("ev", std::string()), j});
    }
    return lines;
}

std::vector<TraceLine> HeadlessRun::Of(const std::string& ev) const
{
    std::vector<TraceLine> found;
    for (const TraceLine& e : events)
    {
        if (e.ev == ev)
        {
            found.push_back(e);
        }
    }
    return found;
}

std::vector<std::string> HeadlessRun::StatesOf(const std::string& enemy) const
{
    std::vector<std::string> states;
    for (const TraceLine& e : Of("enemy"))
    {
        if (e.members.value("name", std::string()) == enemy)
        {
            states.push_back(e.members.value("state", std::string()));
        }
    }
    return states;
}

std::vector<int> HeadlessRun::Checkpoints() const
{
    std::vector<int> ids;
    for (const TraceLine& e : Of("checkpoint"))
    {
        ids.push_back(e.members.value("id", -1));
    }
    return ids;
}

HeadlessRun RunHeadless(const std::string& binary, const std::string& arguments)
{
    // The process id separates parallel test processes and the atomic counter separates runs
    // within one, as in `wistmoor-run-812-0.jsonl`.
    static std::atomic<int> runs{0};
    const std::string trace = (std::filesystem::temp_directory_path() /
                               ("wistmoor-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++) + ".jsonl"))
                                  .string();
    HeadlessRun run;
    // The arguments stay unquoted so that the shell splits them into words.
    run.result = RunCommand("'" + binary + "' --headless " + arguments + " --trace '" + trace + "'");
    run.events = ReadTraceFile(trace);
    std::filesystem::remove(trace);
    return run;
}

} // namespace Wistmoor::Testing
