/*
 * Runs the built game as a separate process and judges it by its exit status and its printed text.
 * Most tests compose a command line, run it through RunGame and search the captured output for
 * trace lines, error messages or the summary. The environment chooses the resource tree: with the
 * test data the scenes and the build list are small and known, without it the game uses its own.
 * Together they fix the command line's contract: status 0 for a finished run, 1 for arguments that
 * are refused, 2 for a scene that cannot be started.
 */
#include "arguments.h"
#include "support/run_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // The environment text goes in front of the binary, so it may be a plain assignment or a
    // longer prefix such as a cd followed by env, as the working directory test uses.
    return Wistmoor::Testing::RunCommand(environment + " " + WISTMOOR_BINARY + " " + arguments);
}

std::string TestResources()
{
    return std::string("WISTMOOR_RESOURCES=") + WISTMOOR_TEST_DATA_DIR;
}

} // namespace

TEST(HeadlessRunner, RunsTheSandboxAndTracesTheSceneAndItsChannel)
{
    // A trace file named "-" sends the trace to standard output, which is how its lines end up in
    // the captured text.
    RunResult r = RunGame("--headless --scene sandbox --seconds 2 --trace - --prefs :memory:");
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::string first;
    std::getline(lines, first);
    // A development scene is placed after the game's build list, whatever its length.
    EXPECT_EQ(first.rfind(R"({"t":0.0,"ev":"scene","index":)", 0), 0u) << first;
    EXPECT_NE(first.find(R"(,"name":"sandbox"})"), std::string::npos) << first;
    // The time is exact because the simulation moves in steps of 0.02 s: 0.52 is 26 of them.
    EXPECT_NE(r.output.find(R"({"t":0.52,"ev":"raise","channel":"SandboxBell"})"), std::string::npos) << r.output;
}

TEST(HeadlessRunner, ASceneThatFailsToLoadExitsWithStatusTwoNamingTheFileObjectAndField)
{
    RunResult r = RunGame("--headless --scene broken --seconds 1 --prefs :memory:", TestResources());
    // Status 2 sets a scene that cannot be loaded apart from a refused argument, which exits with
    // 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("resources/scenes/broken.json: object 'lamp', component VoidListener: field 'gameEvent': "
                            "expected a link"),
              std::string::npos)
        << r.output;
}

// The store opens before the trace and the summary listen, and with the summary stderr is already off.
TEST(HeadlessRunner, AnUnreadablePreferenceFileReachesTheSummaryAndTheTrace)
{
    const std::string path = ::testing::TempDir() + "wistmoor_unreadable_preferences.db";
    // The file exists and has content, but 6000 letters x are no preference store, so the error
    // comes from what is in the file and not from its absence.
    std::ofstream(path, std::ios::binary) << std::string(6000, 'x');

    RunResult summary = RunGame("--headless --seconds 0.1 --summary --prefs " + path, TestResources());
    // A broken preference file is reported but does not end the run, so the status stays 0.
    ASSERT_EQ(summary.status, 0) << summary.output;
    EXPECT_NE(summary.output.find("ERROR: Preferences: "), std::string::npos) << summary.output;
    EXPECT_NE(summary.output.find(path), std::string::npos) << summary.output;
    // The space in front keeps a count such as 11 from matching, and the singular with its comma
    // rules out any plural count.
    EXPECT_NE(summary.output.find(" 1 error, "), std::string::npos) << summary.output;

    RunResult trace = RunGame("--headless --seconds 0.1 --trace - --prefs " + path, TestResources());
    ASSERT_EQ(trace.status, 0) << trace.output;
    // The error is raised before the trace listens, yet it has to appear in it, stamped with time
    // 0.0.
    EXPECT_NE(trace.output.find(R"({"t":0.0,"ev":"log","level":"Error","msg":"Preferences: )"), std::string::npos)
        << trace.output;
    std::remove(path.c_str());
}

TEST(HeadlessRunner, StartsTheFirstSceneOfTheBuildListByIndex)
{
    // No scene is named here, so the game falls back to index 0 of the build list, which the test
    // tree calls "first".
    RunResult r = RunGame("--headless --seconds 0.1 --trace - --prefs :memory:", TestResources());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(R"("ev":"scene","index":0,"name":"first")"), std::string::npos) << r.output;
}

TEST(HeadlessRunner, BadArgumentsAreNamed)
{
    // The message is only the part of the output to look for, so a row may stop before the text
    // that repeats the bad value.
    struct Case
    {
        const char* args;
        const char* message;
        int status;
    };

    // The rows sit on the edges of what is accepted: 8193 is one pixel over the limit, 0 is one
    // below the lowest frame rate, and the safe areas have three, five or a negative count. "nan"
    // is refused although common number parsers accept it, and -1 is read as the flag's value, not
    // as another flag. The last row has valid arguments and fails only when the scene is looked
    // up, hence its status 2.
    const Case cases[] = {
        {"--headless --seconds soon", "--seconds needs a number of 0 or more, not \"soon\"", 1},
        {"--headless --seconds nan", "--seconds needs a number of 0 or more, not \"nan\"", 1},
        {"--headless --until-scene -1", "--until-scene needs a number of 0 or more, not \"-1\"", 1},
        {"--headless --fps 0", "--fps needs a number from 1 to 1000, not \"0\"", 1},
        {"--headless --every 0", "--every needs a number of seconds above 0, not \"0\"", 1},
        {"--headless --window 1280by720", "--window needs a size like 1280x720 (16 to 8192 pixels each way), not", 1},
        {"--headless --window 8193x720", "--window needs a size like 1280x720", 1},
        {"--headless --safe-area 0,0,40", "--safe-area needs four pixel counts L,B,R,T", 1},
        {"--headless --safe-area 0,0,40,1,2", "--safe-area needs four pixel counts L,B,R,T", 1},
        {"--headless --safe-area 0,-1,40,0", "--safe-area needs four pixel counts L,B,R,T", 1},
        {"--headless --trace", "--trace needs a value", 1},
        {"--headless --bogus", "unknown argument \"--bogus\"", 1},
        {"--headless -help", "unknown argument \"-help\"", 1},
        {"--headless --scene 7 --prefs :memory:", "there is no scene with build index 7", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        RunResult r = RunGame(c.args, TestResources());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(HeadlessRunner, HelpListsEveryFlagOfTheTableAndExitsWithoutRunning)
{
    for (const char* help : {"--help", "-h"})
    {
        SCOPED_TRACE(help);
        // Given after --headless, help still wins over running the game.
        RunResult r = RunGame(std::string("--headless ") + help, TestResources());
        EXPECT_EQ(r.status, 0);
        // The expected text comes from the program's own flag table, so a flag added there is
        // checked here without any change to this test.
        for (const Wistmoor::App::Flag& flag : Wistmoor::App::Flags())
        {
            // A null placeholder marks a flag without a value; its synopsis is the name alone.
            const std::string synopsis =
                flag.placeholder == nullptr ? flag.name : std::string(flag.name) + " " + flag.placeholder;
            EXPECT_NE(r.output.find("[" + synopsis + "]"), std::string::npos) << synopsis << " in the usage";
            // The first and the last occurrence differ only if the text appears at least twice,
            // once in the usage line and once more in the list.
            EXPECT_NE(r.output.find(synopsis), r.output.rfind(synopsis)) << synopsis << " in the flag list";
            EXPECT_NE(r.output.find(flag.help), std::string::npos) << flag.help;
        }
        EXPECT_NE(r.output.find("This run reads\n" WISTMOOR_TEST_DATA_DIR "\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("\"ev\""), std::string::npos) << "no scene ran";
    }
}

TEST(HeadlessRunner, AResourcesFolderInTheWorkingDirectoryComesAfterTheEnvironment)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "wistmoor-runner-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string itself, so the folder's path may be
    // taken from it only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::create_directory_symlink(WISTMOOR_TEST_DATA_DIR, folder / "resources");
    // Removing the variable matters because one inherited from the shell running the tests would
    // win over the folder. The text ends in an env command, so RunGame's binary becomes the
    // program that env starts.
    const std::string inFolder = "cd '" + folder.string() + "' && env -u WISTMOOR_RESOURCES";
    const std::string run = "--headless --seconds 0.1 --trace - --prefs :memory:";

    // The test tree's build list starts at "first"; the game's own starts elsewhere.
    RunResult here = RunGame(run, inFolder);
    EXPECT_EQ(here.status, 0) << here.output;
    EXPECT_NE(here.output.find(R"("ev":"scene","index":0,"name":"first")"), std::string::npos) << here.output;
    EXPECT_NE(RunGame("--help", inFolder).output.find("This run reads\n" + (folder / "resources").string() + "\n"),
              std::string::npos);

    // The folder still holds its resources link, so both sources are on offer and the variable has
    // to win. The assignment follows the -u option, and env removes first and sets afterwards.
    RunResult game = RunGame(run, inFolder + " WISTMOOR_RESOURCES=" WISTMOOR_GAME_RESOURCE_DIR);
    EXPECT_EQ(game.status, 0) << game.output;
    EXPECT_EQ(game.output.find(R"("name":"first")"), std::string::npos) << game.output;

    std::error_code ec;
    // Deleting the folder removes the link itself and does not follow it into the test data. The
    // error code overload reports a failure without throwing.
    fs::remove_all(folder, ec);
}

// A phone draws at 30, 60 or 120 Hz, or unevenly; the game plays the same whole run at every rate.
TEST(HeadlessRunner, TheDemoEndsTheSameAtEveryFrameRateAndWithAJitteredClock)
{
    RunResult reference = RunGame("--headless --demo --summary");
    ASSERT_EQ(reference.status, 0) << reference.output;
    EXPECT_NE(reference.output.find("5 scene loads, 7 checkpoints, 1 death, 0 errors, 0 warnings"), std::string::npos)
        << reference.output;
    for (const char* fps : {"30", "60", "120", "jitter:7"})
    {
        SCOPED_TRACE(fps);
        RunResult r = RunGame(std::string("--headless --demo --summary --fps ") + fps);
        EXPECT_EQ(r.status, 0);
        // The whole summary is compared, including the time printed beside each event, so a frame
        // rate that shifts an event by a hundredth of a second fails even when the totals agree.
        EXPECT_EQ(r.output, reference.output);
    }
    EXPECT_NE(
        RunGame("--headless --seconds 1 --fps jitter:x").output.find("--fps needs a whole number SEED after jitter:"),
        std::string::npos);
}
