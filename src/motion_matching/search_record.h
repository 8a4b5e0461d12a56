#pragma once

#include "motion_matching/feature_vector.h"
#include "platform/core/json.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/vector3.h"
#include "platform/render/debug_lines.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Wistmoor::MotionMatching
{

/// The pose weights of a search, as the pose job gets them.
struct PoseWeights
{
    float rootVel = 1;
    float feetVel = 1;
    float neckVel = 1;
    float feetPos = 1;
    float neckPos = 1;
};

/// The seven terms of the pose cost of `candidate` against `query`, in the job's order: root, left foot, right foot
/// and neck velocity, left foot, right foot and neck position. Their sum is the pose cost.
std::array<float, 7> PoseTerms(const MMPose& query, const MMPose& candidate, const PoseWeights& w);

/// What one search saw and chose: the debugger's view of it, for the trace and the debug overlay.
struct SearchRecord
{
    struct Candidate
    {
        std::int32_t id = 0;
        float trajectoryCost = 0;
        std::array<float, 7> poseTerms{};
    };

    /// The trajectory stage's K best, best first.
    std::vector<Candidate> candidates;
    std::int32_t chosen = 0;
    /// The entry playing went on playing instead of a candidate.
    bool playedOn = false;
    std::vector<std::int32_t> banned;
    /// The player's requested path and the chosen entry's stored one, both in world coordinates.
    std::vector<Platform::Vector3> predicted;
    std::vector<Platform::Vector3> matched;

    /// The trace event's members: each candidate with its clip, frame, trajectory cost and pose terms by feature.
    Platform::Json ToJson(const std::vector<FeatureVector>& database) const;

    /// The overlay's lines: the requested path in green, the chosen entry's in orange, the other candidates' paths
    /// faint, lifted a little off the ground, with a tick at every point.
    std::vector<Platform::DebugLine> Lines(const std::vector<FeatureVector>& database,
                                           const Platform::Matrix4x4& character) const;
};

} // namespace Wistmoor::MotionMatching
