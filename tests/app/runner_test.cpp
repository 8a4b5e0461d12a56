#include "support/run_command.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{

using Wistmoor::Testing::CommandResult;
using RunResult = CommandResult;

// Runs the game binary with a shell command line; stdout and stderr are captured together.
RunResult RunGame(const std::string& arguments, const std::string& environment = "")
{
    return Wistmoor::Testing::RunCommand(environment + " " + WISTMOOR_BINARY + " " + arguments);
}

std::string TestResources()
{
    return std::string("WISTMOOR_RESOURCES=") + WISTMOOR_TEST_DATA_DIR;
}

} // namespace

TEST(HeadlessRunner, RunsTheSandboxAndTracesTheSceneAndItsChannel)
{
    RunResult r = RunGame("--headless --scene sandbox --seconds 2 --trace - --prefs :memory:");
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::string first;
    std::getline(lines, first);
    // A development scene is placed after the game's build list, whatever its length.
    EXPECT_EQ(first.rfind(R"({"t":0.0,"ev":"scene","index":)", 0), 0u) << first;
    EXPECT_NE(first.find(R"(,"name":"sandbox"})"), std::string::npos) << first;
    EXPECT_NE(r.output.find(R"({"t":0.52,"ev":"raise","channel":"SandboxBell"})"), std::string::npos) << r.output;
}

TEST(HeadlessRunner, ASceneThatFailsToLoadExitsWithStatusTwoNamingTheFileObjectAndField)
{
    RunResult r = RunGame("--headless --scene broken --seconds 1 --prefs :memory:", TestResources());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("resources/scenes/broken.json: object 'lamp', component VoidListener: field 'gameEvent': "
                            "expected a link"),
              std::string::npos)
        << r.output;
}

TEST(HeadlessRunner, StartsTheFirstSceneOfTheBuildListByIndex)
{
    RunResult r = RunGame("--headless --seconds 0.1 --trace - --prefs :memory:", TestResources());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(R"("ev":"scene","index":0,"name":"first")"), std::string::npos) << r.output;
}

TEST(HeadlessRunner, BadArgumentsAreNamed)
{
    struct Case
    {
        const char* args;
        const char* message;
    };

    const Case cases[] = {
        {"--headless --seconds soon", "--seconds needs a number of 0 or more, not \"soon\""},
        {"--headless --fps 0", "--fps needs a number from 1 to 1000"},
        {"--headless --bogus", "unknown argument \"--bogus\""},
        {"--headless --scene 7 --prefs :memory:", "there is no scene with build index 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        RunResult r = RunGame(c.args, TestResources());
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}
