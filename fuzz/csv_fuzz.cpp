// Feeds arbitrary bytes to the motion-matching feature file reader as the text of "MotionMatching/AnimData".
#include "motion_matching/csv_handler.h"
#include "platform/core/log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Wistmoor::MotionMatching;
    static const bool muted = (Wistmoor::Platform::Log::SetStderrEnabled(false), true);
    (void)muted;
    // The first two bytes pick the trajectory shape, so odd point counts and steps (zero, negative) are read too.
    int points = 4;
    int step = 10;
    if (size >= 2)
    {
        points = data[0] % 8;
        step = static_cast<int>(data[1] % 16) - 3;
        data += 2;
        size -= 2;
    }
    CSVHandler handler;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CSVReadResult result = handler.ReadCSVText(text, "MotionMatching/AnimData", points, step);
    // A database is whole or absent; every entry carries exactly the points asked for, the first at the origin.
    if (result.ok() == result.featureVectors.empty() || result.featureVectors.size() != handler.allPoses.size())
    {
        __builtin_trap();
    }
    for (const FeatureVector& entry : result.featureVectors)
    {
        const auto& trajectory = entry.GetTrajectory().GetTrajectoryPoints();
        if (static_cast<int>(trajectory.size()) != points ||
            (points > 0 && trajectory[0].GetPoint().sqrMagnitude() != 0))
        {
            __builtin_trap();
        }
    }
    return 0;
}
