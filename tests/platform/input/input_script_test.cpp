/*
 * Plays text input scripts in a test world and checks the touches, keys and presses that result,
 * then checks how script text and files are parsed or refused. A playback test hands its script to
 * the input system, steps the world frame by frame and compares what appears with the script's
 * times, read on the unscaled clock. One step is 0.02 s, so the number of frames decides how far
 * into the script a test gets. The parsing tests need no world, and the last test runs the program
 * itself.
 */
#include "platform/input/input_script.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// One frame's view of one finger, for journals of what a script produced.
struct Seen
{
    long long frame;
    float t;
    int finger;
    TouchPhase phase;
    Vector2 position;
};

// Steps one frame at a time and notes the touches present after each step. A frame without touches
// adds nothing, so a lone finger's entries run from Began to Ended without gaps; with several
// fingers down, a frame adds one entry per finger.
std::vector<Seen> Record(TestWorld& w, InputDriver& d, int frames)
{
    std::vector<Seen> seen;
    for (int i = 0; i < frames; ++i)
    {
        w.StepFrames(1);
        for (const Touch& t : d.input().touches())
        {
            seen.push_back(Seen{w.time().frameCount(), w.time().unscaledTime(), t.fingerId, t.phase, t.position});
        }
    }
    return seen;
}

} // namespace

// The 60 frames cover 1.2 s, so the lift at 1 s falls inside the journal. Angle 90 at full
// strength moves the finger 100 pixels to the right in a single Moved frame.
TEST(InputScript, StickHoldsAFingerOnTheLeftMovedAtFullRadiusTowardScreenRightAndLiftsItAtItsEnd)
{
    TestWorld w;
    InputDriver d(w);
    w.engine().GetSystem<Input>()->PlayScript(ParseInputScript("stick 0 1 90 1\n", "s.txt").script);
    std::vector<Seen> seen = Record(w, d, 60);
    ASSERT_FALSE(seen.empty());
    const Seen& first = seen.front();
    EXPECT_EQ(first.phase, TouchPhase::Began);
    EXPECT_LT(first.position.x, d.input().screenWidth() / 2 - 10);
    const Seen& moved = seen[1];
    EXPECT_EQ(moved.phase, TouchPhase::Moved);
    EXPECT_NEAR(moved.position.x - first.position.x, 100, 1e-3);
    EXPECT_NEAR(moved.position.y - first.position.y, 0, 1e-3);
    // Skips Began, Moved and the final Ended. Adding to i, rather than subtracting from the
    // unsigned size, avoids a wrap on a short journal.
    for (std::size_t i = 2; i + 1 < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].phase, TouchPhase::Stationary);
    }
    EXPECT_EQ(seen.back().phase, TouchPhase::Ended);
    EXPECT_NEAR(seen.back().t, 1.0f, 1e-4);
    // The finger lifts where it was held, without returning to its starting point.
    EXPECT_EQ(seen.back().position, moved.position);
}

// The offset is 100 * strength * (sin(angle), cos(angle)), with y growing upward. Angle 45 at
// strength 1 gives 70.7107 on both axes, and angle 180 at strength 0.5 gives (0, -50). Two frames
// are enough: Began at the resting point, then Moved at the knob's place.
TEST(InputScript, StickAngleAndStrengthPlaceTheKnobClockwiseFromScreenUp)
{
    struct Case
    {
        const char* line;
        Vector2 offset;
    };

    const Case cases[] = {
        {"stick 0 1 0 1", {0, 100}},
        {"stick 0 1 180 0.5", {0, -50}},
        {"stick 0 1 270 1", {-100, 0}},
        {"stick 0 1 45 1", {70.7107f, 70.7107f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        TestWorld w;
        InputDriver d(w);
        d.Play(c.line);
        std::vector<Seen> seen = Record(w, d, 2);
        ASSERT_EQ(seen.size(), 2u);
        Vector2 offset = seen[1].position - seen[0].position;
        EXPECT_NEAR(offset.x, c.offset.x, 1e-3);
        EXPECT_NEAR(offset.y, c.offset.y, 1e-3);
    }
}

TEST(InputScript, TapBeginsAndEndsOnTheRightHalfWithoutTravelAndASwipeTravelsItsDistance)
{
    TestWorld w;
    InputDriver d(w);
    d.Play("tap 0.1\nswipe 0.5 300 -40\n");
    std::vector<Seen> seen = Record(w, d, 40);
    std::vector<Seen> tap;
    std::vector<Seen> swipe;
    // The gestures do not overlap and may share a finger id, so time tells them apart: 0.4 s lies
    // after the tap and before the swipe.
    for (const Seen& s : seen)
    {
        (s.t < 0.4f ? tap : swipe).push_back(s);
    }
    ASSERT_EQ(tap.size(), 2u);
    EXPECT_EQ(tap[0].phase, TouchPhase::Began);
    EXPECT_GT(tap[0].position.x, d.input().screenWidth() / 2);
    EXPECT_NEAR(tap[0].t, 0.1f, 1e-4);
    EXPECT_EQ(tap[1].phase, TouchPhase::Ended);
    EXPECT_EQ(tap[1].position, tap[0].position);

    ASSERT_EQ(swipe.size(), 3u);
    EXPECT_EQ(swipe[0].phase, TouchPhase::Began);
    EXPECT_GT(swipe[0].position.x, d.input().screenWidth() / 2);
    EXPECT_EQ(swipe[1].phase, TouchPhase::Moved);
    EXPECT_EQ(swipe[2].phase, TouchPhase::Ended);
    EXPECT_EQ(swipe[2].position - swipe[0].position, Vector2(300, -40));
}

// Gestures take free finger ids from 0 up, while a touch line uses the id it is given. The stick
// holds 0 until 0.5 s, so the tap at 0.1 s has to take 1.
TEST(InputScript, OverlappingGesturesGetTheirOwnFingersAndRawTouchesKeepTheirs)
{
    TestWorld w;
    InputDriver d(w);
    d.Play("# joystick and a jump at once\n"
           "stick 0 0.5 90 1\n"
           "tap 0.1   # jump\n"
           "touch 0.2 down 7 640 600\n"
           "touch 0.3 move 7 650 600\n"
           "touch 0.4 up 7 650 600\n");
    std::vector<Seen> seen = Record(w, d, 30);
    std::vector<int> tapFingers;
    std::vector<TouchPhase> rawPhases;
    for (const Seen& s : seen)
    {
        if (s.finger == 7)
        {
            // Folds a run of one phase into a single entry, so the expected list does not depend
            // on how many frames the finger rests.
            if (rawPhases.empty() || rawPhases.back() != s.phase)
            {
                rawPhases.push_back(s.phase);
            }
        }
        else if (s.t > 0.09f && s.t < 0.15f && s.position.x > 640)
        {
            tapFingers.push_back(s.finger);
        }
    }
    EXPECT_EQ(seen.front().finger, 0);
    ASSERT_FALSE(tapFingers.empty());
    EXPECT_EQ(tapFingers.front(), 1);
    std::vector<TouchPhase> expected = {TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Moved,
                                        TouchPhase::Stationary, TouchPhase::Ended};
    EXPECT_EQ(rawPhases, expected);
}

TEST(InputScript, KeysAndPressesArriveInTheFrameOfTheirTime)
{
    TestWorld w;
    Input& input = *w.engine().GetSystem<Input>();
    InputDriver d(w);
    d.Play("key 0.2 escape\npress 0.3 Continue Button\n");
    bool keyDownSeen = false;
    std::vector<std::string> pressed;
    for (int i = 0; i < 20; ++i)
    {
        w.StepFrames(1);
        if (input.GetKeyDown("escape"))
        {
            keyDownSeen = true;
            EXPECT_NEAR(w.time().unscaledTime(), 0.2f, 1e-4);
        }
        for (const std::string& p : input.pressesThisFrame())
        {
            pressed.push_back(p);
            EXPECT_NEAR(w.time().unscaledTime(), 0.3f, 1e-4);
        }
    }
    EXPECT_TRUE(keyDownSeen);
    EXPECT_FALSE(input.GetKey("escape"));
    EXPECT_EQ(pressed, std::vector<std::string>{"Continue Button"});
}

// A walkthrough follows the game from scene to scene: each `scene` line holds the commands after it until that scene
// has loaded (after the one before it), then times them from the first frame of the load.
TEST(InputScript, SceneLinesTimeTheirCommandsFromTheLoadOfTheirSceneInTheirOrder)
{
    TestWorld w;
    InputDriver d(w);
    d.Play("tap 0.1\nscene Second\ntap 0.2\nscene Third\ntap 0\n");
    const std::string empty = R"({ "objects": [] })";
    std::vector<float> began;
    auto run = [&](int frames)
    {
        for (const Seen& s : Record(w, d, frames))
        {
            if (s.phase == TouchPhase::Began)
            {
                began.push_back(s.t);
            }
        }
    };
    run(20);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_NEAR(began[0], 0.1f, 1e-4);

    // Neither a scene the script does not wait for nor the later one starts the next section.
    ASSERT_TRUE(w.LoadScene(empty, "Third").ok);
    ASSERT_TRUE(w.LoadScene(empty, "Elsewhere").ok);
    run(30);
    EXPECT_EQ(began.size(), 1u);

    ASSERT_TRUE(w.LoadScene(empty, "Second").ok);
    // Read before stepping, so the first frame of the load comes one step later and the tap is due
    // 0.02 + 0.2 = 0.22 s from here.
    const float loadedAt = w.time().unscaledTime();
    run(30);
    ASSERT_EQ(began.size(), 2u);
    EXPECT_NEAR(began[1] - loadedAt, 0.2f + 0.02f, 1e-4) << "0.2 s after the first frame of the load";

    // The earlier load of Third came while the script was waiting for Second and does not count,
    // so the scene has to load again.
    ASSERT_TRUE(w.LoadScene(empty, "Third").ok);
    const float thirdAt = w.time().unscaledTime();
    run(5);
    ASSERT_EQ(began.size(), 3u);
    EXPECT_NEAR(began[2] - thirdAt, 0.02f, 1e-4) << "at once, in the first frame of the load";
    run(5);
    EXPECT_TRUE(d.input().scriptPlayer()->finished());
}

// A walkthrough joins the scripts of its scenes: an included script's lines stand in place of the include line,
// found relative to the including script.
TEST(InputScript, IncludedScriptsJoinInPlaceAndTheirErrorsNameTheirOwnFileAndLine)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("wistmoor-include-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "parts");
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // script is loaded.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; };
    write("whole.input", "tap 5\ninclude parts/first.input\nscene Second\ninclude parts/second.input\n");
    write("parts/first.input", "# the first scene\ntap 1\n");
    write("parts/second.input", "tap 2\n");
    write("broken.input", "tap 1\ninclude parts/bad.input\n");
    write("parts/bad.input", "\ntap soon\n");
    write("missing.input", "include parts/none.input\n");
    write("loop.input", "include loop.input\n");

    // Joined, the lines read tap 5, tap 1, scene Second, tap 2. Sorting stays within a section,
    // which gives 1 and 5 in section 0, then 2 in section 1; sorting across sections would put 2
    // between them.
    const InputScriptParseResult whole = LoadInputScript((folder / "whole.input").string());
    ASSERT_TRUE(whole.ok()) << whole.error;
    ASSERT_EQ(whole.script.commands.size(), 3u);
    EXPECT_EQ(whole.script.commands[0].time, 1) << "sorted within the first section";
    EXPECT_EQ(whole.script.commands[1].time, 5);
    EXPECT_EQ(whole.script.commands[2].section, 1);
    ASSERT_EQ(whole.script.sections.size(), 2u);
    EXPECT_EQ(whole.script.sections[1].scene, "Second");

    const InputScriptParseResult broken = LoadInputScript((folder / "broken.input").string());
    EXPECT_NE(broken.error.find("parts/bad.input:2: expected a time T in seconds, found 'soon'"), std::string::npos)
        << broken.error;
    const InputScriptParseResult missing = LoadInputScript((folder / "missing.input").string());
    EXPECT_NE(missing.error.find("missing.input:1: cannot read the included script"), std::string::npos)
        << missing.error;
    // A script that includes itself has no natural end, so the limit on nesting is what stops it.
    const InputScriptParseResult loop = LoadInputScript((folder / "loop.input").string());
    EXPECT_NE(loop.error.find("includes nest more than 8 deep"), std::string::npos) << loop.error;
    EXPECT_NE(ParseInputScript("include x.input\n", "s.txt").error.find("s.txt:1: 'include' works in script files"),
              std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(InputScript, ScriptsThatFanOutPileUpOrReadNoPlainFileAreRefused)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("wistmoor-bounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "parts");
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; };
    // Ten includes a file, three deep: a thousand files from a few lines.
    for (int level = 0; level < 3; ++level)
    {
        std::string text;
        for (int i = 0; i < 10; ++i)
        {
            text += "include fan" + std::to_string(level + 1) + ".input\n";
        }
        write("fan" + std::to_string(level) + ".input", text);
    }
    write("fan3.input", "tap 1\n");
    write("folder.input", "include parts\n");
    // /dev/zero yields bytes without end, so it has to be refused for its kind rather than read
    // through.
    write("device.input", "include /dev/zero\n");
    write("huge.input", std::string(5u << 20, '#'));
    write("long.input", std::string(100001, '\n'));

    struct Case
    {
        const char* file;
        const char* error;
    };

    // The 256 counts included files, not the script itself. One fan1 brings 1 + 10 * (1 + 10) =
    // 111 files, so two make 222 and the third makes 223. Its includes of fan2 add 11 apiece: 234,
    // 245, 256. The fourth would bring file 257, hence fan1.input:4.
    const Case cases[] = {
        {"fan0.input", "fan1.input:4: the script includes more than 256 files in all"},
        {"folder.input", "folder.input:1: the included script "},
        {"device.input", "device.input:1: the included script /dev/zero is not a plain file"},
        {"huge.input", "huge.input: the input script takes the script and its includes over 4 MiB"},
        {"long.input", "long.input:100001: the script and its includes run over 100000 lines"},
        {"parts", "parts: the input script is a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const InputScriptParseResult r = LoadInputScript((folder / c.file).string());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    // The table's text stops where the temporary folder's path begins, so the end of that message
    // is checked here.
    EXPECT_NE(LoadInputScript((folder / "folder.input").string()).error.find("parts is a folder"), std::string::npos);
    std::filesystem::remove_all(folder);

    // Commands at one moment all land in one frame: 256 of them is a bound no walkthrough comes near.
    std::string taps;
    for (int i = 0; i < 256; ++i)
    {
        taps += "tap 1\n";
    }
    // The bound is per moment, not per script: a 257th command half a second later is accepted,
    // while one a ten-millionth of a second later still counts toward the same moment.
    EXPECT_TRUE(ParseInputScript(taps + "tap 1.5\n", "s.txt").ok());
    EXPECT_EQ(ParseInputScript(taps + "tap 1.0000001\n", "s.txt").error,
              "s.txt:257: more than 256 commands at 1 s; spread them over time");
}

// Finger 3 is already down when 200 taps start together, so they take 0, 1, 2 and then 4 to 200.
// After sorting, index 2 holds 2, index 3 holds 4 and the last holds 200.
TEST(InputScript, ManyTapsAtOneMomentTakeTheLowestFreeFingersAroundARawTouch)
{
    TestWorld w;
    InputDriver d(w);
    std::string text = "touch 0 down 3 10 10\n";
    for (int i = 0; i < 200; ++i)
    {
        text += "tap 0.04\n";
    }
    InputScriptParseResult parsed = ParseInputScript(text, "many.txt");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    d.input().PlayScript(parsed.script);
    std::vector<int> fingers;
    for (const Seen& seen : Record(w, d, 5))
    {
        // The time leaves out the raw touch's own Began, which comes earlier.
        if (seen.phase == TouchPhase::Began && seen.t > 0.03f)
        {
            fingers.push_back(seen.finger);
        }
    }
    ASSERT_EQ(fingers.size(), 200u);
    std::sort(fingers.begin(), fingers.end());
    EXPECT_EQ(fingers[2], 2);
    EXPECT_EQ(fingers[3], 4) << "3 is the raw touch's";
    EXPECT_EQ(fingers.back(), 200);
}

TEST(InputScript, MalformedLinesAreReportedWithFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };

    // Some values are refused although they are readable as numbers: nan is no time, 1e300 is
    // beyond a float, and -3e38 fits a float but lies outside the limit of 1000000.
    const Case cases[] = {
        {"tap 1\njump 2\n", "s.txt:2: unknown command 'jump'"},
        {"stick 0 1 90\n", "s.txt:1: 'stick' takes T0 T1 ANGLE STRENGTH, found 3 values"},
        {"stick 1 0.5 90 1\n", "s.txt:1: 'stick': the end time T1 (0.5) must be after the start time T0 (1)"},
        {"stick 0 1 90 1.5\n", "s.txt:1: 'stick': STRENGTH must be from 0 to 1"},
        {"\n\n  tap soon\n", "s.txt:3: expected a time T in seconds, found 'soon'"},
        {"tap -1\n", "s.txt:1: a time T in seconds must be 0 or more"},
        {"swipe 1 20\n", "s.txt:1: 'swipe' takes T DX DY, found 2 values"},
        {"touch 1 hover 0 1 1\n", "s.txt:1: expected down, move or up, found 'hover'"},
        {"touch 1 down 1.5 1 1\n", "s.txt:1: expected a FINGER id from 0 to 999"},
        {"press 2\n", "s.txt:1: 'press' takes T OBJECT_NAME, found 1 value"},
        {"tap nan\n", "s.txt:1: expected a time T in seconds, found 'nan'"},
        {"tap 1\nscene\n", "s.txt:2: 'scene' takes NAME, found 0 values"},
        {"stick 5.2 5.3 1e300 0.6\n", "s.txt:1: an ANGLE in degrees must be from -1000000 to 1000000, not 1e300"},
        {"swipe 5.2 1e300 0\n", "s.txt:1: DX in pixels must be from -1000000 to 1000000, not 1e300"},
        {"touch 1 down 0 5 -3e38\n", "s.txt:1: Y in pixels must be from -1000000 to 1000000, not -3e38"},
        {"tap 1e300\n", "s.txt:1: a time T in seconds must be 1000000 or less, not 1e300"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        InputScriptParseResult r = ParseInputScript(c.text, "s.txt");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    }
    InputScriptParseResult good = ParseInputScript("# only a comment\r\n\r\ntap 2\r\ntap 1\r\n", "s.txt");
    ASSERT_TRUE(good.ok()) << good.error;
    ASSERT_EQ(good.script.commands.size(), 2u);
    EXPECT_EQ(good.script.commands[0].line, 4);
}

TEST(InputScript, TheHeadlessRunExitsWithStatusTwoOnAMalformedLineAndNamesIt)
{
    std::string path = ::testing::TempDir() + "bad_input_script.txt";
    {
        // The inner scope closes the file, so its text is written out before the program opens it.
        std::ofstream out(path);
        out << "tap 1\nstick 0 1 90\n";
    }
    // popen captures standard output alone, so 2>&1 brings in the error stream as well.
    std::string command = std::string(WISTMOOR_BINARY) + " --headless --seconds 0.1 --input " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // Reads to the end before pclose, since closing early could break the pipe while the program
    // is still writing.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        output += buffer;
    }
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(output.find(path + ":2: 'stick' takes"), std::string::npos) << output;
}

} // namespace Wistmoor::Testing
