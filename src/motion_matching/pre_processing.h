#pragma once

#include "motion_matching/csv_handler.h"
#include "motion_matching/feature_vector.h"

#include <memory>
#include <vector>

namespace Wistmoor::MotionMatching
{

/// The motion-matching database's load entry point.
class PreProcessing
{
public:
    /// Velocity scale and rotation flag the producer may use; nothing at run time reads them.
    static constexpr float velFactor = 100.0f;
    bool ignoreRotation = false;

    /// Created by the first LoadData and kept, with the column lists of the last read.
    std::unique_ptr<CSVHandler> csvHandler;

    /// The database with `pointsPerTrajectory` points `framesBetweenTrajectoryPoints` rows apart per entry; empty
    /// (with one Error logged) when the feature file is missing or malformed.
    std::vector<FeatureVector> LoadData(int pointsPerTrajectory, int framesBetweenTrajectoryPoints);
};

} // namespace Wistmoor::MotionMatching
