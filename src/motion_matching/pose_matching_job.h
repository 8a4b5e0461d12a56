#pragma once

#include "platform/math/vector3.h"
#include "platform/services/native_array.h"

#include <cstdint>

namespace Wistmoor::MotionMatching
{

class MMPose;

/// Picks, among the trajectory stage's candidates, the one whose pose is closest to the current pose.
struct PoseMatchingJob
{
    /// Vectors per candidate in candidatesPoseData; always 7.
    std::int32_t chunkLength = 7;
    /// The current pose, the query.
    Platform::Vector3 cPose_rootVel;
    Platform::Vector3 cPose_leftFootVel;
    Platform::Vector3 cPose_rightFootVel;
    Platform::Vector3 cPose_neckVel;
    Platform::Vector3 cPose_leftFootPos;
    Platform::Vector3 cPose_rightFootPos;
    Platform::Vector3 cPose_neckPos;
    /// The result, one element; left as it is when there are no candidates.
    Platform::NativeArray<std::int32_t> bestID;
    /// The candidates' ids, best trajectory first.
    Platform::NativeArray<std::int32_t> candidateIDs;
    /// Per candidate c at 7c..7c+6: root, left foot, right foot and neck velocity, then left foot, right foot and
    /// neck position.
    Platform::NativeArray<Platform::Vector3> candidatesPoseData;
    float rootVelWeight = 1;
    float feetVelWeight = 1;
    float neckVelWeight = 1;
    float feetPosWeight = 1;
    float neckPosWeight = 1;

    /// Takes `pose` as the query.
    void SetQuery(const MMPose& pose);

    /// Writes candidate `c`'s id and pose features into candidateIDs and candidatesPoseData, which must hold it.
    void SetCandidate(int c, std::int32_t id, const MMPose& pose);

    /// The pose cost of candidate c (NaN for a c outside the data): each feature's (weight x squared distance + 1)^2,
    /// the four velocity terms summed, the three position terms summed, then the two sums added; 7 for a perfect match.
    float Cost(int c) const;

    /// Writes the id of the lowest pose cost into bestID[0]; among equal costs the earlier candidate wins.
    void Execute();

private:
    float CostAt(const Platform::Vector3* candidate) const;
};

} // namespace Wistmoor::MotionMatching
