#include "motion_matching/pose_matching_job.h"

#include <limits>

namespace Wistmoor::MotionMatching
{

using Platform::Vector3;

namespace
{

float Term(float weight, Vector3 candidate, Vector3 query)
{
    float a = weight * (candidate - query).sqrMagnitude() + 1.0f;
    return a * a;
}

} // namespace

float PoseMatchingJob::CostAt(const Vector3* v) const
{
    float velocity = Term(rootVelWeight, v[0], cPose_rootVel);
    velocity += Term(feetVelWeight, v[1], cPose_leftFootVel);
    velocity += Term(feetVelWeight, v[2], cPose_rightFootVel);
    velocity += Term(neckVelWeight, v[3], cPose_neckVel);
    float position = Term(feetPosWeight, v[4], cPose_leftFootPos);
    position += Term(feetPosWeight, v[5], cPose_rightFootPos);
    position += Term(neckPosWeight, v[6], cPose_neckPos);
    return velocity + position;
}

float PoseMatchingJob::Cost(int c) const
{
    const std::int64_t first = static_cast<std::int64_t>(c) * chunkLength;
    if (c < 0 || chunkLength < 7 || first + 6 >= candidatesPoseData.Length())
    {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return CostAt(candidatesPoseData.data() + first);
}

void PoseMatchingJob::Execute()
{
    // A chunk shorter than the seven vectors read per candidate would read past the data, and a zero chunk would
    // never advance.
    if (chunkLength < 7)
    {
        return;
    }
    const int length = candidatesPoseData.Length();
    const Vector3* data = candidatesPoseData.data();
    float best = std::numeric_limits<float>::max();
    for (int index = 0; index < length; index += chunkLength)
    {
        const int c = index / chunkLength;
        if (index + 6 >= length || c >= candidateIDs.Length())
        {
            break;
        }
        const float cost = CostAt(data + index);
        if (cost < best)
        {
            best = cost;
            bestID[0] = candidateIDs[c];
        }
    }
}

} // namespace Wistmoor::MotionMatching
