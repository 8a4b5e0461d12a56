// --audio-out: the mixed sound of a headless run, written from the scripted clock, measured as a listener would.

#include "platform/audio/audio_analysis.h"
#include "support/run_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Wistmoor;

// The string ends in a slash, so a test only appends the name of the recording it wants to replay.
const std::string walkthrough = std::string(WISTMOOR_TEST_DATA_DIR) + "/../../resources/demo/walkthrough/";

// The path depends on the name alone, so a test can call this again with the same name to read or
// delete what a run wrote. Nothing is created here.
std::string Temporary(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("wistmoor_audio_out_" + name)).string();
}

// The arguments are pasted into a command line unquoted, so a path with a space in it would split
// in two. The in-memory preferences keep one run's settings from reaching the next, which the
// comparisons between runs rely on.
Testing::CommandResult RunGame(const std::string& arguments)
{
    return Testing::RunCommand(std::string(WISTMOOR_BINARY) + " --headless --prefs :memory: " + arguments);
}

// Binary mode keeps the bytes exactly as written, which both the WAV decoding and the byte
// comparisons need. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The samples of a 16-bit stereo WAV file as the game writes it, interleaved, -1..1.
std::vector<float> ReadWav(const std::string& path)
{
    const std::string b = ReadAll(path);
    EXPECT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(36, 4), "data");
    // The header takes 44 bytes and each sample two, so a file of 48 bytes holds two samples, one
    // stereo frame.
    std::vector<float> s((b.size() - 44) / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const auto lo = static_cast<unsigned char>(b[44 + 2 * i]);
        const auto hi = static_cast<unsigned char>(b[45 + 2 * i]);
        // The low byte comes first. Going through the signed 16-bit type restores the sign: bytes
        // 00 80 give 0x8000, which is -32768 and so -1.0, while FF 7F gives 32767 and so just
        // under 1.0.
        s[i] = static_cast<std::int16_t>(lo | hi << 8) / 32768.0f;
    }
    return s;
}

/// The game seconds at which each scene of a trace began.
std::vector<std::pair<std::string, double>> SceneStarts(const std::string& tracePath)
{
    std::vector<std::pair<std::string, double>> starts;
    std::istringstream lines(ReadAll(tracePath));
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t name = line.find("\"ev\":\"scene\"");
        if (name == std::string::npos)
        {
            continue;
        }
        // A trace line opens with {"t": which is five characters long, and the conversion stops by
        // itself at the comma after the number.
        const double t = std::stod(line.substr(5));
        // The 8 is the length of the searched text "name":" so that the position lands on the
        // first letter of the name; the next quote ends it.
        const std::size_t at = line.find("\"name\":\"") + 8;
        starts.emplace_back(line.substr(at, line.find('"', at) - at), t);
    }
    return starts;
}

TEST(AudioOut, TheWholeDemoIsHeardInEverySceneAtASaneLoudnessAndNeverClips)
{
    const std::string wav = Temporary("demo.wav");
    const std::string trace = Temporary("demo.jsonl");
    const Testing::CommandResult r = RunGame("--demo --audio-out " + wav + " --trace " + trace);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<float> s = ReadWav(wav);
    const std::size_t frames = s.size() / 2;
    // At 48000 frames a second this asks for more than a minute of sound.
    ASSERT_GT(frames, 60u * 48000u);
    EXPECT_LT(Platform::PeakDbfs(s.data(), frames), 0.0f);

    const auto scenes = SceneStarts(trace);
    ASSERT_EQ(scenes.size(), 4u);
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        // Scene starts are game seconds, and the sound follows the same clock, so a scene that
        // starts at 2.5 s begins at frame 120000. The last scene has no successor and runs to the
        // end of the file.
        const auto from = static_cast<std::size_t>(scenes[i].second * 48000);
        const std::size_t to = i + 1 < scenes.size() ? static_cast<std::size_t>(scenes[i + 1].second * 48000) : frames;
        ASSERT_LT(from, to);
        // The pointer moves by samples, two to a frame, while the length is given in frames.
        // Mixing the two would measure the wrong stretch.
        const float rms = Platform::RmsDbfs(s.data() + 2 * from, to - from);
        EXPECT_GT(rms, -32.0f) << scenes[i].first;
        EXPECT_LT(rms, -12.0f) << scenes[i].first;
        // Never a silent stretch: every two seconds of the scene carry sound.
        for (std::size_t at = from; at + 96000 <= to; at += 96000)
        {
            // Only full windows of 96000 frames are measured: a scene of 5 s gets two, and its
            // last second counts only in the loudness of the whole scene above.
            EXPECT_GT(Platform::RmsDbfs(s.data() + 2 * at, 96000), -55.0f)
                << scenes[i].first << " at " << static_cast<double>(at) / 48000 << " s";
        }
    }
    std::remove(wav.c_str());
    std::remove(trace.c_str());
}

TEST(AudioOut, TheSameRunWritesTheSameFileAndTheSameTraceAsWithoutIt)
{
    const std::string args = "--input " + walkthrough + "prologue.input --seconds 36 --trace ";
    const std::string a = Temporary("a.wav");
    const std::string b = Temporary("b.wav");
    // The first two runs differ only in their file names and the third leaves the sound out, so
    // one pair shows that the output repeats and another that writing it does not disturb the
    // game.
    ASSERT_EQ(RunGame(args + Temporary("a.jsonl") + " --audio-out " + a).status, 0);
    ASSERT_EQ(RunGame(args + Temporary("b.jsonl") + " --audio-out " + b).status, 0);
    ASSERT_EQ(RunGame(args + Temporary("c.jsonl")).status, 0);
    const std::string first = ReadAll(a);
    // That is 6912044 bytes: the header and 1728000 frames of four bytes.
    EXPECT_EQ(first.size(), 44u + 36u * 48000u * 4u) << "36 s of stereo 16-bit at 48 kHz";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of almost seven
    // megabytes each.
    EXPECT_TRUE(first == ReadAll(b)) << "the output depends on the scripted clock only";
    EXPECT_EQ(ReadAll(Temporary("a.jsonl")), ReadAll(Temporary("c.jsonl"))) << "listening changes nothing";
    for (const char* f : {"a.wav", "b.wav", "a.jsonl", "b.jsonl", "c.jsonl"})
    {
        std::remove(Temporary(f).c_str());
    }
}

TEST(AudioOut, AFileThatCannotBeWrittenIsNamed)
{
    const Testing::CommandResult r = RunGame("--scene sandbox --seconds 0.1 --audio-out /nonexistent/dir/x.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot write the audio file /nonexistent/dir/x.wav"), std::string::npos) << r.output;
}

} // namespace
