/*
 * Measures how far each feature of the matching cost scatters over the database, so that the
 * feature's weight can be divided by it. One pass feeds the entries' vectors into running sums,
 * one accumulator per feature, and each accumulator then turns its sums into a single number. Only
 * sums are kept, so memory does not grow with the database.
 */
#include "motion_matching/feature_spread.h"

#include <cmath>

namespace Wistmoor::MotionMatching
{

using Platform::Vector3;

namespace
{

// Sums for the mean squared distance from the mean, in double: a million entries' sums would lose digits in float.
struct Spread
{
    double sum[3] = {0, 0, 0};
    double squares = 0;
    double count = 0;

    void Add(Vector3 v)
    {
        sum[0] += v.x;
        sum[1] += v.y;
        sum[2] += v.z;
        squares += static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z;
        count += 1;
    }

    float Value() const
    {
        // An empty database ends here: 1 is the neutral divisor, and the divisions below need a
        // count above 0.
        if (count == 0)
        {
            return 1;
        }
        double meanSquare = 0;
        for (double s : sum)
        {
            meanSquare += (s / count) * (s / count);
        }
        // Mean square minus squared mean: (1,0,0) and (3,0,0) give 10 / 2 - 4 = 1. Rounding can
        // leave a constant feature slightly off 0, hence the threshold; a NaN fails the comparison
        // and also gives 1.
        const double spread = squares / count - meanSquare;
        return spread > 1e-12 && std::isfinite(spread) ? static_cast<float>(spread) : 1.0f;
    }
};

} // namespace

FeatureSpread FeatureSpread::Of(const std::vector<FeatureVector>& database)
{
    Spread positions;
    Spread forwards;
    Spread rootVelocity;
    Spread feetVelocity;
    Spread neckVelocity;
    Spread feetPosition;
    Spread neckPosition;
    for (const FeatureVector& e : database)
    {
        for (const TrajectoryPoint& p : e.GetTrajectory().GetTrajectoryPoints())
        {
            positions.Add(p.GetPoint());
            forwards.Add(p.GetForward());
        }
        const MMPose& pose = e.GetPose();
        rootVelocity.Add(pose.GetRootVelocity());
        feetVelocity.Add(pose.GetLeftFootVelocity());
        feetVelocity.Add(pose.GetRightFootVelocity());
        neckVelocity.Add(pose.GetNeckVelocity());
        feetPosition.Add(pose.GetLeftFootPos());
        feetPosition.Add(pose.GetRightFootPos());
        neckPosition.Add(pose.GetNeckPos());
    }
    FeatureSpread s;
    s.trajectoryPositions = positions.Value();
    s.trajectoryForwards = forwards.Value();
    s.rootVelocity = rootVelocity.Value();
    s.feetVelocity = feetVelocity.Value();
    s.neckVelocity = neckVelocity.Value();
    s.feetPosition = feetPosition.Value();
    s.neckPosition = neckPosition.Value();
    return s;
}

} // namespace Wistmoor::MotionMatching
