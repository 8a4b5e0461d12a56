#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Wistmoor::App
{

/// The command line of `wistmoor`.
struct RunOptions
{
    bool headless = false;
    bool demo = false;
    /// A build index or a scene name; empty starts the first scene of the build list.
    std::string scene;
    std::string inputScript;
    /// Game seconds to run headless.
    float seconds = 10;
    /// Stop once this build index has loaded (-1: never).
    int untilScene = -1;
    /// Where the JSON-lines trace goes: a file, "-" for stdout, empty for none.
    std::string tracePath;
    /// Also trace the player's motion-matching choices ("motion" events with the clip and frame).
    bool traceMotion = false;
    /// The preference file; empty uses the default place.
    std::string preferencesPath;
    /// Frames per second of the scripted clock; in a window, the most frames drawn per second.
    int fps = 50;
    /// --fps jitter:SEED: headless frames of uneven length (8 to 40 ms) from a generator seeded by the seed.
    bool fpsJitter = false;
    std::uint32_t fpsJitterSeed = 0;
    /// Whether --seconds / --fps were given (a window runs until it is closed, at 60 frames per second, unless).
    bool secondsGiven = false;
    bool fpsGiven = false;
    /// Headless: the folder PNG frames are written to (empty: none) and the game seconds between two of them.
    std::string screenshotFolder;
    float screenshotEvery = 1;
    /// The window's size, and the size of headless screenshots, in pixels.
    int windowWidth = 1280;
    int windowHeight = 720;
    /// Starts with the debug overlay shown (F1 toggles it in a window).
    bool debugDraw = false;
    /// Headless: prints a readable summary of the run at its end (scenes, checkpoints, deaths, enemies, events).
    bool summary = false;
    /// Headless: stops once the credits have ended, and fails (status 3) when the run ends before they did.
    bool untilEnd = false;
    /// Headless: the WAV file the mixed sound of the run is written to (empty: none).
    std::string audioOutPath;
    /// --help: print Help() and exit 0 instead of running.
    bool help = false;
};

/// One command-line flag: what `--help` prints of it and what it does to the options.
struct Flag
{
    const char* name;
    /// What the value stands for in the help ("FILE"); null for a switch, which takes no value.
    const char* placeholder;
    /// One line for `--help`.
    const char* help;
    /// Sets the options from the value ("" for a switch); returns null, or what the flag needs when the value is
    /// bad ("needs a number of 0 or more"), which the caller completes into the message.
    const char* (*set)(RunOptions& options, const std::string& value);
    /// Another name for the same flag ("-h"), or null.
    const char* alias = nullptr;
};

/// Every flag `wistmoor` knows, in the order the help lists them.
const std::vector<Flag>& Flags();

/// Reads the command line; false with `error` naming the bad argument.
bool ParseArguments(int argc, char** argv, RunOptions& options, std::string& error);

/// The usage line(s): every flag with its placeholder, wrapped at 120 columns.
std::string Usage();

/// The usage, one line per flag, and where the resources are read from (with the folder this run would use).
std::string Help();

} // namespace Wistmoor::App
