/*
 * Scores the pose of each trajectory candidate against the query pose and keeps the id of the
 * cheapest. SetQuery and SetCandidate fill the inputs and must run before Execute. Cost and
 * Execute share CostAt, so a cost asked for singly is the one the choice rests on. SetCandidate's
 * order of the seven vectors must match the order CostAt reads.
 */
#include "motion_matching/pose_matching_job.h"

#include "motion_matching/feature_vector.h"

#include <limits>

namespace Wistmoor::MotionMatching
{

using Platform::Vector3;

namespace
{

float Term(float weight, Vector3 candidate, Vector3 query)
{
    // Squaring after the + 1 makes one large miss dearer than several small ones: at weight 1,
    // squared distances 4 and 0 give 25 + 1 = 26, but 2 and 2 give 9 + 9 = 18.
    float a = weight * (candidate - query).sqrMagnitude() + 1.0f;
    return a * a;
}

} // namespace

void PoseMatchingJob::SetQuery(const MMPose& pose)
{
    cPose_rootVel = pose.GetRootVelocity();
    cPose_leftFootVel = pose.GetLeftFootVelocity();
    cPose_rightFootVel = pose.GetRightFootVelocity();
    cPose_neckVel = pose.GetNeckVelocity();
    cPose_leftFootPos = pose.GetLeftFootPos();
    cPose_rightFootPos = pose.GetRightFootPos();
    cPose_neckPos = pose.GetNeckPos();
}

void PoseMatchingJob::SetCandidate(int c, std::int32_t id, const MMPose& pose)
{
    candidateIDs[c] = id;
    // The stride is fixed at 7 here, while Cost and Execute step by chunkLength; candidate 2
    // starts at 14 for both only while chunkLength is 7.
    const int at = 7 * c;
    candidatesPoseData[at + 0] = pose.GetRootVelocity();
    candidatesPoseData[at + 1] = pose.GetLeftFootVelocity();
    candidatesPoseData[at + 2] = pose.GetRightFootVelocity();
    candidatesPoseData[at + 3] = pose.GetNeckVelocity();
    candidatesPoseData[at + 4] = pose.GetLeftFootPos();
    candidatesPoseData[at + 5] = pose.GetRightFootPos();
    candidatesPoseData[at + 6] = pose.GetNeckPos();
}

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
    // Widened to 64 bits before multiplying, so that a large c cannot overflow ahead of the range
    // check.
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
    // With the strict comparison below, a NaN or infinite cost is never chosen; if no candidate
    // gets under this start value, bestID[0] keeps what it held.
    float best = std::numeric_limits<float>::max();
    for (int index = 0; index < length; index += chunkLength)
    {
        const int c = index / chunkLength;
        // Ends at an incomplete last chunk or when the ids run out: 16 vectors hold two
        // candidates, as index 14 would need vector 20.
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
