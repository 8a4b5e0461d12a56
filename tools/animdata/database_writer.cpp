/*
 * Builds the motion database as CSV text and provides the file writing that the clip writer
 * shares. GenerateDatabaseCsv plans the clips, generates them one by one and appends a row per
 * frame to a single string below the header. Positions and velocities are turned into the
 * character's frame, so the same movement gives the same features whichever way the character
 * faces. WriteTextFile then puts finished text on disk in one step.
 */
#include "database_writer.h"

#include "motion_matching/csv_handler.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace Wistmoor::AnimData
{

using Platform::Vector3;

namespace
{

// Fixed decimals without trailing zeros, from integers: the same text on every machine and locale.
void AppendNumber(std::string& out, double value, int decimals)
{
    static const long long scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const long long scale = scales[decimals];
    // Rounds before the sign is taken, so a tiny negative value becomes 0 and not -0. The number
    // of decimals must lie between 0 and 6.
    long long scaled = std::llround(value * static_cast<double>(scale));
    if (scaled < 0)
    {
        out += '-';
        scaled = -scaled;
    }
    out += std::to_string(scaled / scale);
    long long fraction = scaled % scale;
    if (fraction != 0)
    {
        char digits[8];
        int count = decimals;
        // Drops trailing zeros: 0.25 at four decimals has the fraction 2500, which shrinks to 25
        // with a count of 2.
        while (fraction % 10 == 0)
        {
            fraction /= 10;
            --count;
        }
        // Filled from the back so that leading zeros appear by themselves: 204 with a count of 4
        // becomes 0204.
        for (int i = count - 1; i >= 0; --i)
        {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += '.';
        out.append(digits, static_cast<std::size_t>(count));
    }
}

// The clip-frame vector v seen from a character facing `heading`.
Vector3 IntoCharacter(double heading, Vector3 v)
{
    // The inverse of turning by the heading. It only rotates, so for a position the caller
    // subtracts the root first.
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    return {static_cast<float>(v.x * c - v.z * s), v.y, static_cast<float>(v.x * s + v.z * c)};
}

} // namespace

std::string CsvHeader()
{
    std::string header;
    for (std::size_t c = 0; c < MotionMatching::CSVHandler::csvLabels.size(); ++c)
    {
        if (c > 0)
        {
            header += ',';
        }
        header += MotionMatching::CSVHandler::csvLabels[c];
    }
    return header;
}

void AppendCsvRows(const GeneratedClip& clip, std::string& out)
{
    // The order of the columns below has to follow csvLabels: 4 for the clip and frame, 2 for the
    // root, 9 positions, 2 and 9 velocities and 2 for the forward, 28 in all.
    const ClipSpec& plan = clip.plan;
    const double twoSteps = 2.0 / frameRate;
    const int features[3] = {LeftFoot, RightFoot, Neck};
    for (int f = 0; f < plan.frames; ++f)
    {
        const Pose& pose = clip.Frame(f);
        // GenerateClip also poses the frame before the clip and the one after it, so the first and
        // last rows get full central differences too.
        const Pose& before = clip.Frame(f - 1);
        const Pose& after = clip.Frame(f + 1);
        out += plan.name;
        out += ',';
        out += std::to_string(plan.frames);
        out += ',';
        out += std::to_string(f);
        out += ',';
        out += std::to_string(plan.state);
        auto add = [&](double v, int decimals)
        {
            out += ',';
            AppendNumber(out, v, decimals);
        };
        add(pose.root.x, 4);
        add(pose.root.z, 4);
        for (int joint : features)
        {
            const Vector3 local = IntoCharacter(pose.heading, pose.joints[static_cast<std::size_t>(joint)] - pose.root);
            add(local.x, 4);
            add(local.y, 4);
            add(local.z, 4);
        }
        // The difference is taken in the clip's frame and turned afterwards. Walking straight at
        // 2.5 m/s covers 0.1 m in two steps of 0.02 s and gives 0 and 2.5.
        const Vector3 rootVelocity =
            IntoCharacter(pose.heading, (after.root - before.root) / static_cast<float>(twoSteps));
        add(rootVelocity.x, 3);
        add(rootVelocity.z, 3);
        for (int joint : features)
        {
            const auto j = static_cast<std::size_t>(joint);
            // Unlike the positions, these are not relative to the root: a planted foot reads about
            // zero while the body passes over it.
            const Vector3 velocity =
                IntoCharacter(pose.heading, (after.joints[j] - before.joints[j]) / static_cast<float>(twoSteps));
            add(velocity.x, 3);
            add(velocity.y, 3);
            add(velocity.z, 3);
        }
        // The forward direction as x and z; heading 0 gives 0 and 1.
        add(std::sin(pose.heading), 4);
        add(std::cos(pose.heading), 4);
        out += '\n';
    }
}

std::string GenerateDatabaseCsv(int frames, std::uint32_t seed, const Progress& progress)
{
    const std::vector<ClipSpec> plan = PlanClips(frames, seed);
    std::string out = CsvHeader() + "\n";
    // Only a size hint, to spare the string repeated copying as it grows.
    out.reserve(static_cast<std::size_t>(frames) * 200);
    int done = 0;
    // Inside the body `plan` means the single clip; the range still refers to the list.
    for (const ClipSpec& plan : plan)
    {
        AppendCsvRows(GenerateClip(plan), out);
        done += plan.frames;
        if (progress)
        {
            progress(done, frames);
        }
    }
    return out;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    // A bare file name has no parent folder to create.
    if (target.has_parent_path())
    {
        fs::create_directories(target.parent_path(), ec);
        if (ec)
        {
            error = "cannot create the folder " + target.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    // Lies in the target's own folder so that the rename stays within one file system.
    const fs::path temporary = target.string() + ".tmp";
    {
        // Binary mode keeps line ends the same on every platform. The enclosing block closes the
        // file before it is renamed.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Catches a failed open as well, since writing to an unopened stream sets its error state.
        if (!file)
        {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    // Replaces an existing target file.
    fs::rename(temporary, target, ec);
    if (ec)
    {
        error = "cannot replace " + target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace Wistmoor::AnimData
