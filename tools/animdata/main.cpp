// wistmoor-animdata: generates the player's locomotion database (and, where the clip format allows, its clips).
#include "clip_writer.h"
#include "database_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace Wistmoor::AnimData;

namespace
{

// Turns command-line flags into a frame count, a seed and a target folder, then writes the
// generated results there in two stages. The CSV text is built in memory and saved first, and
// unless only the CSV is wanted, a clip plan made from the same count and seed goes to the
// animation writer. A failure in either stage prints its error and ends with exit code 1, so a CSV
// already written stays when the second stage fails. Messages and the progress bar go to stderr.
const char* usage =
    "usage: wistmoor-animdata [--frames N] [--seed S] [--resources DIR] [--csv-only]\n"
    "  --frames N       rows of the database (default 30000, up to 1000000)\n"
    "  --seed S         the generator's seed (default 20261222)\n"
    "  --resources DIR  the resources folder to write into (default: the source tree's)\n"
    "  --csv-only       write MotionMatching/AnimData.csv only, not the clips, container and controller\n";

// Succeeds only if the whole text is one decimal number in range: "12x", "+5", " 5" and "" all
// fail. "12x" still leaves 12 in `out`, which does no harm because main exits on a failure.
bool ParseNumber(const char* text, long long& out)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

void DrawProgress(int done, int total)
{
    constexpr int width = 40;
    // Multiplies in 64 bits before dividing, so that large counts neither overflow nor round to
    // zero early: 7500 of 30000 gives 7500 * 40 / 30000 = 10 filled cells. A total of zero counts
    // as finished.
    const int filled = total > 0 ? static_cast<int>(static_cast<long long>(done) * width / total) : width;
    std::string bar(static_cast<std::size_t>(filled), '#');
    // Pads the bar with dots, and also cuts it to the width if `done` exceeds `total`.
    bar.resize(width, '.');
    std::fprintf(stderr, "\r[%s] %3d%%  %d/%d frames", bar.c_str(), total > 0 ? done * 100 / total : 100, done, total);
    if (done >= total)
    {
        std::fprintf(stderr, "\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    long long frames = 30000;
    long long seed = defaultSeed;
    std::string resources = WISTMOOR_RESOURCE_DIR;
    bool csvOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Parsing and range checks are part of the condition, so a missing or unusable value, such
        // as "--frames 0", falls through to the final branch. These limits also make the later
        // casts to int and uint32_t lossless.
        if (arg == "--frames" && hasValue && ParseNumber(argv[i + 1], frames) && frames >= 1 && frames <= 1000000)
        {
            ++i;
        }
        else if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], seed) && seed >= 0 && seed <= 0xffffffffLL)
        {
            ++i;
        }
        else if (arg == "--csv-only")
        {
            csvOnly = true;
        }
        else if (arg == "--resources" && hasValue)
        {
            resources = argv[++i];
        }
        else
        {
            std::fprintf(stderr, "wistmoor-animdata: bad argument '%s'\n%s", arg.c_str(), usage);
            return arg == "--help" ? 0 : 2;
        }
    }

    const bool terminal = isatty(STDERR_FILENO) != 0;
    Progress progress;
    if (terminal)
    {
        progress = DrawProgress;
    }
    const std::string csv = GenerateDatabaseCsv(static_cast<int>(frames), static_cast<std::uint32_t>(seed), progress);
    const std::string path = resources + "/MotionMatching/AnimData.csv";
    std::string error;
    if (!WriteTextFile(path, csv, error))
    {
        std::fprintf(stderr, "wistmoor-animdata: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "wistmoor-animdata: wrote %lld rows (%zu bytes) to %s\n", frames, csv.size(), path.c_str());
    if (csvOnly)
    {
        return 0;
    }
    const std::vector<ClipSpec> clips = PlanClips(static_cast<int>(frames), static_cast<std::uint32_t>(seed));
    if (!WritePlayerAnimations(resources, clips, progress, error))
    {
        std::fprintf(stderr, "wistmoor-animdata: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "wistmoor-animdata: wrote %zu clips to %s/animation/player, the container and the controller "
                 "to %s/assets/player\n",
                 clips.size(), resources.c_str(), resources.c_str());
    return 0;
}
