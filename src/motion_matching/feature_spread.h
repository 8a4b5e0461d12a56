#pragma once

#include "motion_matching/feature_vector.h"

#include <vector>

namespace Wistmoor::MotionMatching
{

/// How widely each feature of the cost varies over a database: the mean squared distance of its vectors from their
/// mean. Dividing a feature by its standard deviation is the same as dividing its weight by this, so that features of
/// different units weigh alike.
struct FeatureSpread
{
    float trajectoryPositions = 1;
    float trajectoryForwards = 1;
    float rootVelocity = 1;
    /// Both feet together, as one weight applies to both.
    float feetVelocity = 1;
    float neckVelocity = 1;
    float feetPosition = 1;
    float neckPosition = 1;

    /// The spread of every feature over `database`; a feature that does not vary (or an empty database) gives 1,
    /// which leaves its weight as it is.
    static FeatureSpread Of(const std::vector<FeatureVector>& database);
};

} // namespace Wistmoor::MotionMatching
