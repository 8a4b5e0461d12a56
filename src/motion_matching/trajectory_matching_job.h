#pragma once

#include "platform/math/matrix4x4.h"
#include "platform/math/vector3.h"
#include "platform/services/native_array.h"

#include <cstdint>
#include <vector>

namespace Wistmoor::MotionMatching
{

/// A search structure over the database's trajectory arrays: the points regrouped in blocks of 16 entries, and per
/// block (and per group of 16 blocks, and so on up) the bounds of every point and forward and the movement states
/// present. The trajectory job uses it to skip whole blocks that cannot hold a better candidate.
class TrajectorySearchIndex
{
public:
    static constexpr int leafSize = 16;
    static constexpr int fanOut = 16;

    /// Not created: a job given it scans every entry.
    TrajectorySearchIndex() = default;

    /// Builds the index of `positions` and `forwards` (N × `trajPoints` vectors, entry-major) and `states` (N);
    /// rebuild it whenever those arrays change.
    static TrajectorySearchIndex Build(const Platform::NativeArray<Platform::Vector3>& positions,
                                       const Platform::NativeArray<Platform::Vector3>& forwards,
                                       const Platform::NativeArray<std::int32_t>& states, int trajPoints,
                                       Platform::Allocator allocator);

    bool IsCreated() const { return entryData.IsCreated(); }

    /// Frees every array of the index (for every copy).
    void Dispose() const;

    int entryCount = 0;
    int trajPoints = 0;
    /// Per block of 16 entries: for each of the 2 × trajPoints vectors (points, then forwards) x[16], y[16], z[16];
    /// on flat data (see flatY) x[16], z[16] only.
    Platform::NativeArray<float> entryData;
    /// Level 0 holds the blocks, each further level groups 16 nodes of the level below, up to one group of at most
    /// 16 nodes. Per level, per group of 16 nodes: for each vector minX, minY, minZ, maxX, maxY, maxZ of the 16 nodes
    /// (minX, minZ, maxX, maxZ on flat data).
    std::vector<Platform::NativeArray<float>> levelBounds;
    /// Per level and node, bit s set when an entry of state s (0..6) is below it; bit 7 for any other state.
    std::vector<Platform::NativeArray<std::uint8_t>> levelStates;
    std::vector<int> levelNodeCounts;
    /// The largest finite coordinate magnitude of all points and of all forwards (for the rounding margin).
    float maxPositionCoordinate = 0;
    float maxForwardCoordinate = 0;
    /// Every point's and forward's y is 0 (as on the ground-plane paths the loader builds): y is not stored, and the
    /// search leaves it out.
    bool flatY = false;
};

/// Finds the K database entries whose stored future path best fits the requested one; one job on one worker.
struct TrajectoryMatchingJob
{
    /// Every entry's trajectory points (offsets from its root), entry-major: point k of entry i at i × trajPoints + k.
    Platform::NativeArray<Platform::Vector3> animPositionArray;
    /// The matching forwards, same layout.
    Platform::NativeArray<Platform::Vector3> animForwardArray;
    /// The requested future positions and forwards, world coordinates; trajPoints of each.
    Platform::NativeArray<Platform::Vector3> movementPositionArray;
    Platform::NativeArray<Platform::Vector3> movementForwardArray;
    /// Per entry: id, movement state, frame in its clip, and its clip's frame count.
    Platform::NativeArray<std::int32_t> featureIDs;
    Platform::NativeArray<std::int32_t> featureState;
    Platform::NativeArray<std::int32_t> featureFrame;
    Platform::NativeArray<std::int32_t> frameCountForIDs;
    /// The result, best first: K ids (left as they are where no entry qualifies, 0 in a fresh array) and their costs.
    Platform::NativeArray<std::int32_t> candidateIDs;
    Platform::NativeArray<float> candidateValues;
    /// Ids that must not be chosen.
    Platform::NativeList<std::int32_t> bannedIDs;
    /// The character's local-to-world transform.
    Platform::Matrix4x4 movementMatrix = Platform::Matrix4x4::identity();
    std::int32_t currentID = 0;
    std::int32_t state = 0;
    std::int32_t queryRate = 0;
    std::int32_t trajPoints = 0;
    float positionWeight = 1;
    float forwardWeight = 1;
    /// Optional: the index of animPositionArray, animForwardArray and featureState. With it the search skips blocks
    /// that cannot beat the K-th candidate; the result is the same to the bit.
    TrajectorySearchIndex searchIndex;

    /// Runs the whole search once: candidateIDs and candidateValues in ascending cost, equal costs in index order.
    void Execute();
};

/// The trajectory cost of database entry `entry` (an index of the animation arrays) against the job's request, the
/// sum the search ranks entries by; no filter is applied.
float TrajectoryCost(const TrajectoryMatchingJob& job, int entry);

/// The trajectory search exactly as the rules state it, entry by entry with no shortcut: the yardstick the indexed
/// search is measured and checked against.
void ReferenceTrajectoryMatching(const TrajectoryMatchingJob& job);

} // namespace Wistmoor::MotionMatching
