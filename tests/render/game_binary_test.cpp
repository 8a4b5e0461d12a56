#include "support/run_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Wistmoor::Testing::RunCommand;
using RunResult = Wistmoor::Testing::CommandResult;

std::string DataFolder()
{
    return std::filesystem::path(__FILE__).parent_path().append("data").string();
}

// The game over the renderer's own test scene (an enemy with its view cone, a player, an orb, a canvas).
std::string Game(const std::string& arguments)
{
    return "env WISTMOOR_RESOURCES=" + DataFolder() + " " + WISTMOOR_BINARY +
           " --scene render_test --prefs :memory: " + arguments;
}

// A fresh, empty folder for one test's pictures.
std::string PictureFolder(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() / (std::string("wistmoor_render_") + name);
    std::filesystem::remove_all(folder);
    return folder.string();
}

int CountPngs(const std::string& folder)
{
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        n += entry.path().extension() == ".png" ? 1 : 0;
    }
    return n;
}

// What a screenshot shows: its size, how many pixels match a colour test, and how often the colour changes from
// one pixel to the next (a blank picture barely does).
struct PictureCounts
{
    bool loaded = false;
    int width = 0;
    int height = 0;
    int matching = 0;
    int changes = 0;
};

PictureCounts CountPixels(const std::string& png, bool (*colour)(int r, int g, int b))
{
    PictureCounts counts;
    int channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &counts.width, &counts.height, &channels, 3);
    if (pixels == nullptr)
    {
        return counts;
    }
    counts.loaded = true;
    int previous = -1;
    for (int i = 0; i < counts.width * counts.height; ++i)
    {
        const int red = pixels[i * 3];
        const int green = pixels[i * 3 + 1];
        const int blue = pixels[i * 3 + 2];
        counts.matching += colour(red, green, blue) ? 1 : 0;
        const int packed = (red << 16) | (green << 8) | blue;
        counts.changes += packed != previous ? 1 : 0;
        previous = packed;
    }
    stbi_image_free(pixels);
    return counts;
}

} // namespace

TEST(HeadlessScreenshots, AreWrittenEveryIntervalOfGameTimeAndShowTheEnemysCone)
{
    const std::string folder = PictureFolder("every");
    const RunResult r =
        RunCommand(Game("--headless --seconds 1 --fps 50 --window 320x180 --every 0.5 --screenshots " + folder));
    ASSERT_EQ(r.status, 0) << r.output;
    if (r.output.find("no screenshots") != std::string::npos)
    {
        GTEST_SKIP() << "no offscreen OpenGL here: " << r.output;
    }
    // At 0.02 s (the first frame), 0.5 s and 1.0 s.
    EXPECT_EQ(CountPngs(folder), 3) << r.output;
    EXPECT_NE(r.output.find("wrote 3 screenshots"), std::string::npos) << r.output;

    // The enemy's light is orange-red over the grey-green ground.
    const PictureCounts picture =
        CountPixels(folder + "/frame_0002.png", [](int r, int g, int b) { return r > g + 25 && r > b + 25; });
    ASSERT_TRUE(picture.loaded);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 180);
    EXPECT_GT(picture.matching, 200) << "the cone's colour does not appear";
    EXPECT_GT(picture.changes, 1000) << "the picture is blank";
}

TEST(HeadlessScreenshots, AMissingEglIsNamedAndTheRunCarriesOnWithoutPictures)
{
    const std::string folder = PictureFolder("noegl");
    // GLVND finds no EGL driver with an empty vendor list.
    const RunResult r = RunCommand("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json " +
                                   Game("--headless --seconds 0.5 --trace - --screenshots " + folder));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no screenshots: EGL"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(R"("ev":"scene")"), std::string::npos) << "the run did not go on";
    EXPECT_EQ(CountPngs(folder), 0);
}

TEST(WindowMode, WithoutADisplayTheGameSaysSoAndRunsHeadless)
{
    const RunResult r = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + Game("--seconds 0.2"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no display for a window"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("running headless instead"), std::string::npos) << r.output;
}

TEST(WindowMode, OpensUnderXvfbDrawsFramesAndExitsCleanly)
{
    if (RunCommand("command -v xvfb-run").status != 0)
    {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it); the window test is skipped";
    }
    // The machines tests run on have no sound card; SDL's silent driver stands in for it. Mesa's X11 GL driver
    // unloads itself at exit before the leak checker looks, leaving a kilobyte of its own without an owner, so
    // this run alone is not leak-checked (the headless runs and the in-process renderer tests are).
    const RunResult r = RunCommand("xvfb-run -a -s '-screen 0 1280x720x24' env SDL_AUDIODRIVER=dummy "
                                   "ASAN_OPTIONS=detect_leaks=0 " +
                                   Game("--window 640x360 --seconds 1 --debug-draw"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("running headless"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frames in a 640x360 window (video driver x11)"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("drew 0 frames"), std::string::npos) << r.output;
}

TEST(WindowMode, BadWindowSizesAndIntervalsAreNamed)
{
    struct Case
    {
        const char* args;
        const char* message;
    };

    const Case cases[] = {
        {"--window 800", "--window needs a size like 1280x720"},
        {"--window 8x8", "--window needs a size like 1280x720"},
        {"--window axb", "--window needs a size like 1280x720"},
        {"--headless --every 0 --screenshots x", "--every needs a number of seconds above 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        const RunResult r = RunCommand(Game(c.args));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// The game itself in a window, as a player starts it: the splash fades into the main menu, and a click on "New
// game" (scripted by the button's object name) loads the first level, which starts the opening cut-scene.
TEST(WindowMode, TheGameInAWindowGoesFromTheSplashToTheMenuAndNewGameStartsTheOpening)
{
    if (RunCommand("command -v xvfb-run").status != 0)
    {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it); the window test is skipped";
    }
    // Of this process alone: the suites of other build trees may run this test at the same time.
    const auto folder =
        std::filesystem::temp_directory_path() / ("wistmoor_window_new_game_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string script = (folder / "new_game.input").string();
    const std::string trace = (folder / "trace.jsonl").string();
    {
        std::FILE* out = std::fopen(script.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("press 3.0 NewGameBtn\n", out);
        std::fclose(out);
    }
    // A frame in the window advances the game by its real length, at most 0.1 s; under a slow software renderer
    // 20 s of real time leave the game well past the click.
    const RunResult r = RunCommand("xvfb-run -a -s '-screen 0 1280x720x24' env SDL_AUDIODRIVER=dummy "
                                   "ASAN_OPTIONS=detect_leaks=0 " +
                                   std::string(WISTMOOR_BINARY) + " --prefs :memory: --window 640x360 --seconds 20 " +
                                   "--input " + script + " --trace " + trace);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("window (video driver x11)"), std::string::npos) << r.output;
    std::string lines;
    {
        std::FILE* in = std::fopen(trace.c_str(), "r");
        ASSERT_NE(in, nullptr) << "no trace was written";
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, in))
        {
            lines.append(buffer, n);
        }
        std::fclose(in);
    }
    std::filesystem::remove_all(folder);
    EXPECT_NE(lines.find(R"("ev":"scene","index":0,"name":"menu")"), std::string::npos) << lines;
    const std::size_t click = lines.find(R"("channel":"SoundNewGame")");
    const std::size_t level = lines.find(R"("ev":"scene","index":1,"name":"prologue")");
    ASSERT_NE(level, std::string::npos) << "New game did not load the first level: " << lines;
    EXPECT_GT(level, click);
    const std::size_t opening =
        lines.find(R"("ev":"timeline","object":"Opening","timeline":"PrologueOpening","state":"start")");
    ASSERT_NE(click, std::string::npos) << "New game was not pressed: " << lines;
    EXPECT_NE(opening, std::string::npos) << lines;
    EXPECT_GT(opening, click) << "the opening starts after the click";
}

// The menus in a window driven by clicks at the buttons' places (y up), on a window of 960x540: Options and its music
// slider dragged, Back, New game, the opening skipped, a walk through the first save point, the pause button and
// Main menu back to the menu, then Continue, which brings the child back to that save point. None of the clicks on
// the right half (skip, pause) makes the child jump.
TEST(WindowMode, TheMenusAnswerClicksAndContinueAfterAFirstLevelSaveArrivesAtTheSavePoint)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it); the window test is skipped";
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("wistmoor_window_continue_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string script = (folder / "clicks.input").string();
    const std::string trace = (folder / "trace.jsonl").string();
    {
        // A click at a place of the 1280x720 layout, on the 960x540 window it scales to.
        std::string clicks;
        auto click = [&](double t, int x, int y)
        {
            char line[96];
            std::snprintf(line, sizeof line, "touch %.1f down 0 %d %d\ntouch %.1f up 0 %d %d\n", t, x * 3 / 4,
                          y * 3 / 4, t + 0.1, x * 3 / 4, y * 3 / 4);
            clicks += line;
        };
        click(3.0, 640, 302);                                                                     // Options
        clicks += "touch 4.2 down 0 450 292\ntouch 4.3 move 0 465 292\ntouch 4.4 up 0 465 292\n"; // the music slider
        click(5.0, 640, 160);                                                                     // Back
        click(6.2, 640, 450);                                                                     // New game
        clicks += "scene prologue\n";
        click(1.0, 1170, 60);               // Skip
        clicks += "stick 2.0 4.8 90 0.6\n"; // out through the first save point (x 1)
        click(5.5, 1220, 660);              // the pause button
        click(6.0, 640, 310);               // Main menu
        clicks += "scene menu\n";
        click(3.0, 640, 376); // Continue
        clicks += "scene prologue\n";
        std::FILE* out = std::fopen(script.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(clicks.c_str(), out);
        std::fclose(out);
    }
    const RunResult r = RunCommand("xvfb-run -a -s '-screen 0 1280x720x24' env SDL_AUDIODRIVER=dummy "
                                   "ASAN_OPTIONS=detect_leaks=0 " +
                                   std::string(WISTMOOR_BINARY) + " --prefs " + (folder / "prefs.db").string() +
                                   " --window 960x540 --seconds 40 --input " + script + " --trace " + trace);
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    {
        std::FILE* in = std::fopen(trace.c_str(), "r");
        ASSERT_NE(in, nullptr) << "no trace was written";
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, in) != nullptr)
        {
            lines.emplace_back(buffer);
        }
        std::fclose(in);
    }
    std::filesystem::remove_all(folder);
    // The events that tell the story, in order.
    std::string story;
    int jumps = 0;
    for (const std::string& line : lines)
    {
        for (const char* event :
             {R"("ev":"scene","index":0)", R"("ev":"scene","index":1)", R"("ev":"load")", R"("ev":"checkpoint","id":1)",
              R"("channel":"MenuPageRequested")", R"("channel":"MusicSliderMoved")"})
        {
            if (line.find(event) != std::string::npos)
            {
                story += std::string(event) + "\n";
            }
        }
        jumps += line.find(R"("action":"jump")") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(story, std::string(R"("ev":"scene","index":0)") + "\n" + // the menu
                         R"("channel":"MenuPageRequested")" + "\n" +   // Options
                         R"("channel":"MusicSliderMoved")" + "\n" +    // the press on the slider
                         R"("channel":"MusicSliderMoved")" + "\n" +    // the drag
                         R"("channel":"MenuPageRequested")" + "\n" +   // Back
                         R"("ev":"scene","index":1)" + "\n" +          // New game
                         R"("ev":"checkpoint","id":1)" + "\n" +        // the walk through the save point
                         R"("ev":"scene","index":0)" + "\n" +          // pause, Main menu
                         R"("ev":"scene","index":1)" + "\n" +          // Continue
                         R"("ev":"load")" + "\n" +                     // the saved game restored ...
                         R"("ev":"checkpoint","id":1)" + "\n")         // ... inside the save point
        << r.output;
    EXPECT_EQ(jumps, 0);
}

// The first level through the offscreen path, twenty seconds into the walkthrough: the child on the hedge path with
// the yard guard's yellow view cone sweeping the yard.
TEST(HeadlessScreenshots, TheFirstLevelShowsAnEnemysViewConeInItsColour)
{
    const std::string folder = PictureFolder("first_level");
    const RunResult r =
        RunCommand(std::string(WISTMOOR_BINARY) +
                   " --headless --demo --seconds 20 --window 640x360 --every 20 --screenshots " + folder);
    // The demo stops short of the credits here, which it reports with status 3.
    ASSERT_EQ(r.status, 3) << r.output;
    if (r.output.find("no screenshots") != std::string::npos)
    {
        GTEST_SKIP() << "no offscreen OpenGL here: " << r.output;
    }
    // The guard's cone is its light's yellow, lit over the grass and the walls.
    const PictureCounts picture =
        CountPixels(folder + "/frame_0001.png", [](int r, int g, int b) { return r > 150 && g > 130 && b < r / 2; });
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(picture.loaded) << r.output;
    EXPECT_GT(picture.matching, 500) << "the cone's colour does not appear";
    EXPECT_GT(picture.changes, 1000) << "the picture is blank";
}
