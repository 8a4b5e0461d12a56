/*
 * Turns the command line into a RunOptions by way of one table of flags. ParseArguments looks each
 * argument up with Find, takes the next argument as its value when the flag has a placeholder, and
 * calls the flag's setter. A setter returns null on success, or the rest of a sentence that
 * ParseArguments completes into the error message. Usage and Help are built from the same table,
 * so a new row there is parsed and documented at once.
 */
#include "arguments.h"

#include "platform/services/resources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Wistmoor::App
{

namespace
{

// The whole text has to be a number: strtod stops at the first character it can't use, so "12x"
// leaves end on the x and fails. Empty text needs its own test, since end then already points at
// the terminator.
bool ParseNumber(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

// Stricter than ParseNumber, which also takes signs, fractions, exponents and leading spaces:
// "-5", "1.5" and "1e3" fail here.
bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "nan" and "inf" parse as numbers but count no frames.
bool ParseCount(const std::string& text, double& out)
{
    return ParseNumber(text, out) && std::isfinite(out) && out >= 0;
}

// Worded to follow the flag's name: --seconds x gives "--seconds needs a number of 0 or more, not
// "x"".
constexpr const char* NeedsCount = "needs a number of 0 or more";

// The member is a template argument, so each instantiation is a plain function whose address fits
// Flag::set.
template <bool RunOptions::*Member>
const char* Switch(RunOptions& options, const std::string&)
{
    options.*Member = true;
    return nullptr;
}

// Takes any text as it is, so a bad path or scene name shows up later, when the run uses it.
template <std::string RunOptions::*Member>
const char* Text(RunOptions& options, const std::string& value)
{
    options.*Member = value;
    return nullptr;
}

// secondsGiven lets ApplyDemo tell a typed 10 from the default 10, which it replaces with 1800.
const char* SetSeconds(RunOptions& options, const std::string& value)
{
    double number = 0;
    if (!ParseCount(value, number))
    {
        return NeedsCount;
    }
    options.seconds = static_cast<float>(number);
    options.secondsGiven = true;
    return nullptr;
}

// Negative input is refused, so the -1 that means "never" stays out of reach of the command line.
// A fraction is cut off: 2.7 becomes 2.
const char* SetUntilScene(RunOptions& options, const std::string& value)
{
    double number = 0;
    if (!ParseCount(value, number))
    {
        return NeedsCount;
    }
    options.untilScene = static_cast<int>(number);
    return nullptr;
}

// --fps N, or --fps jitter:SEED for uneven frames between 8 and 40 ms, as a phone's are, from a generator seeded
// by SEED.
const char* SetFps(RunOptions& options, const std::string& value)
{
    options.fpsGiven = true;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    if (value.rfind("jitter:", 0) == 0)
    {
        const std::string seed = value.substr(7);
        // Nine digits at most: 999999999 still fits 32 bits, so stoul below can't throw and the
        // cast loses nothing.
        if (seed.empty() || seed.size() > 9 || seed.find_first_not_of("0123456789") != std::string::npos)
        {
            return "needs a whole number SEED after jitter:";
        }
        options.fpsJitter = true;
        options.fpsJitterSeed = static_cast<std::uint32_t>(std::stoul(seed));
        return nullptr;
    }
    double number = 0;
    if (!ParseCount(value, number))
    {
        return NeedsCount;
    }
    // ParseCount lets 0 through, hence the second range check. It runs before the cast, so 0.5 is
    // refused and not cut to 0, while 59.9 becomes 59.
    if (number < 1 || number > 1000)
    {
        return "needs a number from 1 to 1000";
    }
    options.fps = static_cast<int>(number);
    return nullptr;
}

const char* SetEvery(RunOptions& options, const std::string& value)
{
    double number = 0;
    // Written as a negation so that "nan", which compares false with everything, is refused too.
    // Zero must not pass, as the screenshot writer divides by this value.
    if (!ParseNumber(value, number) || !(number > 0))
    {
        return "needs a number of seconds above 0";
    }
    options.screenshotEvery = static_cast<float>(number);
    return nullptr;
}

const char* SetWindow(RunOptions& options, const std::string& value)
{
    const std::size_t x = value.find('x');
    double w = 0;
    double h = 0;
    // The test for a missing x comes first because the later ones build on its position. A second
    // x, as in 1x2x3, leaves "2x3" as the height and fails IsDigits. The size limits are checked
    // on the doubles, so a very long row of digits is refused before the cast to int.
    if (x == std::string::npos || !IsDigits(value.substr(0, x)) || !IsDigits(value.substr(x + 1)) ||
        !ParseNumber(value.substr(0, x), w) || !ParseNumber(value.substr(x + 1), h) || w < 16 || h < 16 || w > 8192 ||
        h > 8192)
    {
        return "needs a size like 1280x720 (16 to 8192 pixels each way)";
    }
    options.windowWidth = static_cast<int>(w);
    options.windowHeight = static_cast<int>(h);
    return nullptr;
}

const char* SetSafeArea(RunOptions& options, const std::string& value)
{
    int insets[4] = {0, 0, 0, 0};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The first three parts end at a comma and the fourth takes the rest. "0,0,0" therefore
        // fails on its third part for want of a comma, and "1,2,3,4,5" on its fourth, "4,5", which
        // isn't all digits.
        const std::size_t comma = i < 3 ? value.find(',', start) : value.size();
        const std::string part = comma == std::string::npos ? std::string() : value.substr(start, comma - start);
        double number = 0;
        if (comma == std::string::npos || !IsDigits(part) || !ParseNumber(part, number) || number > 4096)
        {
            return "needs four pixel counts L,B,R,T like 0,0,0,40 (0 to 4096 each)";
        }
        insets[i] = static_cast<int>(number);
        start = comma + 1;
    }
    // Copied once the four parts have passed, so a refused value leaves the options' insets as
    // they were.
    std::copy(insets, insets + 4, options.safeArea);
    return nullptr;
}

// Matches whole arguments, so "--fps=30" is unknown. The pointer stays valid because the table is
// static and const.
const Flag* Find(const std::string& arg)
{
    for (const Flag& flag : Flags())
    {
        if (arg == flag.name || (flag.alias != nullptr && arg == flag.alias))
        {
            return &flag;
        }
    }
    return nullptr;
}

// "--scene N|NAME" as the usage and the help show it.
std::string Synopsis(const Flag& flag)
{
    return flag.placeholder == nullptr ? std::string(flag.name) : std::string(flag.name) + " " + flag.placeholder;
}

// The synopsis and the alias, as the help's first column shows them.
std::string Label(const Flag& flag)
{
    return flag.alias == nullptr ? Synopsis(flag) : Synopsis(flag) + ", " + flag.alias;
}

} // namespace

// Built on the first call. The placeholder and the setter of a row must agree: with a null
// placeholder the setter gets an empty string, and with one the next argument is consumed.
const std::vector<Flag>& Flags()
{
    using O = RunOptions;
    // clang-format off
    static const std::vector<Flag> flags = {
        {"--headless",     nullptr,  "runs without a window",                               Switch<&O::headless>},
        {"--scene",        "N|NAME", "starts a build index, or a scene file by name",       Text<&O::scene>},
        {"--input",        "FILE",   "replays an input script",                             Text<&O::inputScript>},
        {"--seconds",      "S",      "game seconds to run headless (default 10)",           SetSeconds},
        {"--until-scene",  "N",      "stops once this build index has loaded",              SetUntilScene},
        {"--trace",        "FILE|-", "writes every event as a JSON line (-: to stdout)",    Text<&O::tracePath>},
        {"--trace-motion", nullptr,  "adds the motion-matching choices and searches",       Switch<&O::traceMotion>},
        {"--prefs",        "PATH",   "saved game and settings; :memory: keeps none",        Text<&O::preferencesPath>},
        {"--fps",          "N",      "frames a second (50 headless, 60 in a window), or jitter:SEED", SetFps},
        {"--demo",         nullptr,  "plays the whole game's walkthrough, summarised",      Switch<&O::demo>},
        {"--window",       "WxH",    "window and screenshot size (default 1280x720)",       SetWindow},
        {"--safe-area",    "L,B,R,T", "pixels the interface keeps clear of at each edge",   SetSafeArea},
        {"--debug-draw",   nullptr,  "starts with the debug overlay (F1 toggles it)",       Switch<&O::debugDraw>},
        {"--screenshots",  "DIR",    "headless: writes PNG frames to DIR",                  Text<&O::screenshotFolder>},
        {"--every",        "S",      "game seconds between two screenshots (default 1)",    SetEvery},
        {"--summary",      nullptr,  "prints a summary of the run at its end",              Switch<&O::summary>},
        {"--until-end",    nullptr,  "stops once the credits end (else exits with 3)",      Switch<&O::untilEnd>},
        {"--audio-out",    "FILE",   "headless: writes the mixed sound to a WAV file",      Text<&O::audioOutPath>},
        {"--help",         nullptr,  "prints this help and exits",                          Switch<&O::help>, "-h"},
    };
    // clang-format on
    return flags;
}

// Stops at the first bad argument; what earlier ones set stays in options. A flag given twice runs
// its setter twice.
bool ParseArguments(int argc, char** argv, RunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const Flag* flag = Find(arg);
        if (flag == nullptr)
        {
            error = "unknown argument \"" + arg + "\"";
            return false;
        }
        std::string value;
        if (flag->placeholder != nullptr)
        {
            if (i + 1 >= argc)
            {
                error = arg + " needs a value";
                return false;
            }
            // The next argument is the value even when it looks like a flag, which lets "-" reach
            // --trace.
            value = argv[++i];
        }
        if (const char* needs = flag->set(options, value))
        {
            error = arg + " " + needs + ", not \"" + value + "\"";
            return false;
        }
    }
    return true;
}

std::string Usage()
{
    const std::string start = "usage: wistmoor";
    std::string usage = start;
    std::size_t lineStart = 0;
    for (const Flag& flag : Flags())
    {
        const std::string item = " [" + Synopsis(flag) + "]";
        // The first line reaches 109 characters with --trace; the 17 of " [--trace-motion]" would
        // make 126, so that item starts the second line.
        if (usage.size() - lineStart + item.size() > 120)
        {
            // Taken before the newline is appended: the newline will sit at usage.size(), and the
            // new line starts one past it.
            lineStart = usage.size() + 1;
            usage += "\n" + std::string(start.size(), ' ');
        }
        usage += item;
    }
    return usage + "\n";
}

std::string Help()
{
    std::size_t width = 0;
    for (const Flag& flag : Flags())
    {
        width = std::max(width, Label(flag).size());
    }
    std::string help = Usage() + "\n";
    for (const Flag& flag : Flags())
    {
        const std::string label = Label(flag);
        // The longest label, "--safe-area L,B,R,T", has 19 characters and gets 4 spaces; "--fps N"
        // has 7 and gets 16, so the help texts line up.
        help += "  " + label + std::string(width + 4 - label.size(), ' ') + flag.help + "\n";
    }
    return help +
           "\nResources are read from the first folder of: $WISTMOOR_RESOURCES; resources/ in the working directory;\n"
           "resources/ beside the binary; the resources/ of the source tree it was built from. This run reads\n" +
           Platform::Resources::Root() + "\n";
}

} // namespace Wistmoor::App
