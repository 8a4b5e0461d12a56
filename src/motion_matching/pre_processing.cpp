/*
 * Reads the feature database through a CSV handler that is made only when none is held yet, then
 * reused.
 */
#include "motion_matching/pre_processing.h"

namespace Wistmoor::MotionMatching
{

std::vector<FeatureVector> PreProcessing::LoadData(int pointsPerTrajectory, int framesBetweenTrajectoryPoints)
{
    if (csvHandler == nullptr)
    {
        csvHandler = std::make_unique<CSVHandler>();
    }
    return csvHandler->ReadCSV(pointsPerTrajectory, framesBetweenTrajectoryPoints);
}

} // namespace Wistmoor::MotionMatching
