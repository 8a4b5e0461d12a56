/*
 * Checks how the pose job picks one candidate out of several by comparing their poses with a query
 * pose. PoseSearch lays the candidates' vectors end to end in the job's arrays, runs the job and
 * reads the winning ID. The tests make their candidates by shifting single features of one shared
 * query, so the expected winner follows from a known distance and weight. Cost is asked by
 * candidate index, whereas the search answers with an ID.
 */
#include "motion_matching/pose_matching_job.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Wistmoor::MotionMatching;
using Wistmoor::Platform::Allocator;
using Wistmoor::Platform::NativeArray;
using Wistmoor::Platform::Vector3;

namespace
{

// The query pose: seven distinct vectors in the job's order.
const std::vector<Vector3> query = {{0, 0, 1},       {0.1f, 0.2f, 0.3f}, {-0.1f, 0.2f, 0.3f}, {0, 0.1f, 1},
                                    {0.2f, 0, 0.1f}, {-0.2f, 0, -0.1f},  {0, 1.5f, 0.1f}};

struct PoseSearch
{
    explicit PoseSearch(const std::vector<std::vector<Vector3>>& candidates, const std::vector<int>& ids)
    {
        // The positions in the query are the feature numbers that Moved and the weight table use,
        // so the order here must agree with both.
        job.cPose_rootVel = query[0];
        job.cPose_leftFootVel = query[1];
        job.cPose_rightFootVel = query[2];
        job.cPose_neckVel = query[3];
        job.cPose_leftFootPos = query[4];
        job.cPose_rightFootPos = query[5];
        job.cPose_neckPos = query[6];
        job.bestID = NativeArray<std::int32_t>(1, Allocator::TempJob);
        job.candidateIDs = NativeArray<std::int32_t>(static_cast<int>(ids.size()), Allocator::TempJob);
        job.candidateIDs.CopyFrom(std::vector<std::int32_t>(ids.begin(), ids.end()));
        std::vector<Vector3> data;
        for (const auto& c : candidates)
        {
            // Candidate i takes up elements 7i to 7i + 6, in the same feature order as the query.
            data.insert(data.end(), c.begin(), c.end());
        }
        job.candidatesPoseData = NativeArray<Vector3>(static_cast<int>(data.size()), Allocator::TempJob);
        job.candidatesPoseData.CopyFrom(data);
    }

    ~PoseSearch()
    {
        job.bestID.Dispose();
        job.candidateIDs.Dispose();
        job.candidatesPoseData.Dispose();
    }

    // May be called again after changing weights, since the arrays stay allocated until
    // destruction.
    int Best()
    {
        job.Execute();
        return job.bestID[0];
    }

    PoseMatchingJob job;
};

std::vector<Vector3> Moved(int feature, Vector3 by)
{
    std::vector<Vector3> pose = query;
    pose[static_cast<std::size_t>(feature)] += by;
    return pose;
}

// The match stands in the middle with ID 41, so neither taking the first or last candidate nor
// returning its index would pass.
TEST(PoseMatching, APerfectMatchCostsExactlySevenAndWins)
{
    PoseSearch search({Moved(0, {0.1f, 0, 0}), query, Moved(6, {0, 0.05f, 0})}, {40, 41, 42});
    EXPECT_EQ(search.job.Cost(1), 7.0f);
    EXPECT_GT(search.job.Cost(0), 7.0f);
    EXPECT_EQ(search.Best(), 41);
}

// The first two candidates move different feet by the same amount, which costs the same. The IDs
// descend, so a rule that preferred the lowest ID would return 3 and fail.
TEST(PoseMatching, AmongEqualCostsTheEarlierCandidateWins)
{
    PoseSearch search({Moved(2, {0.3f, 0, 0}), Moved(1, {0.3f, 0, 0}), Moved(2, {0.3f, 0, 0})}, {8, 5, 3});
    EXPECT_EQ(search.job.Cost(0), search.job.Cost(1));
    EXPECT_EQ(search.Best(), 8);
}

TEST(PoseMatching, EachWeightActsOnItsOwnFeaturesAndTheFeetWeightOnBothFeet)
{
    struct Case
    {
        int feature;
        // A pointer to member lets the table name the weight that the loop switches off.
        float PoseMatchingJob::*weight;
        const char* name;
    };

    const Case cases[] = {
        {0, &PoseMatchingJob::rootVelWeight, "root velocity"},
        {1, &PoseMatchingJob::feetVelWeight, "left foot velocity"},
        {2, &PoseMatchingJob::feetVelWeight, "right foot velocity"},
        {3, &PoseMatchingJob::neckVelWeight, "neck velocity"},
        {4, &PoseMatchingJob::feetPosWeight, "left foot position"},
        {5, &PoseMatchingJob::feetPosWeight, "right foot position"},
        {6, &PoseMatchingJob::neckPosWeight, "neck position"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Candidate 1 is off by 0.5 in this feature, candidate 0 by 0.2 in another one; the feature's weight
        // decides which is closer.
        const int other = (c.feature + 3) % 7;
        PoseSearch search({Moved(other, {0.2f, 0, 0}), Moved(c.feature, {0.5f, 0, 0})}, {10, 11});
        // With equal weights the distance alone decides, and 0.2 beats 0.5.
        search.job.rootVelWeight = search.job.feetVelWeight = search.job.neckVelWeight = 1;
        search.job.feetPosWeight = search.job.neckPosWeight = 1;
        EXPECT_EQ(search.Best(), 10);
        search.job.*c.weight = 0;
        // Clears the earlier answer, so that the next one has to come from the second run.
        search.job.bestID[0] = 0;
        // With the feature's weight 0 its distance no longer counts (no feature shares a weight with the other one).
        EXPECT_EQ(search.Best(), 11);
        // The switched-off feature was the candidate's only difference, so its cost falls back to
        // that of a perfect match.
        EXPECT_EQ(search.job.Cost(1), 7.0f);
    }
}

// With no candidates the job must leave the result slot as allocated, so an answer of 0 does not
// by itself prove that a candidate won.
TEST(PoseMatching, WithoutCandidatesTheResultStaysZero)
{
    PoseSearch search({}, {});
    EXPECT_EQ(search.Best(), 0);
}

} // namespace
