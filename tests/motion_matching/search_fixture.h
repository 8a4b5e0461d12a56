/*
 * Sets up a trajectory database, runs one query against it and hands back the result, so that
 * tests can compare the indexed search with the plain one. Entries are first collected in ordinary
 * vectors, then copied into native arrays over which the index is built, and RunSearch points a
 * job at those arrays. The entries must be complete before the native copy is made, because later
 * additions do not reach it. The native database keeps ownership of its arrays; a search frees
 * only those it allocates itself.
 */
#pragma once

#include "motion_matching/trajectory_matching_job.h"
#include "platform/services/native_array.h"

#include <cstdint>
#include <vector>

namespace Wistmoor::MotionMatching::Testing
{

/// A database held in the flat arrays the trajectory job reads, disposed with the fixture.
struct SearchDatabase
{
    // Must be set before the native copy is made, since the index is built with it. Entry i owns
    // elements i * points up to (i + 1) * points - 1 of positions and forwards.
    int points = 0;
    std::vector<Platform::Vector3> positions;
    std::vector<Platform::Vector3> forwards;
    std::vector<std::int32_t> ids;
    std::vector<std::int32_t> states;
    std::vector<std::int32_t> frames;
    std::vector<std::int32_t> frameCounts;

    /// Appends one entry with its `points` trajectory points and forwards.
    void Add(std::int32_t state, std::int32_t frame, std::int32_t frameCount,
             const std::vector<Platform::Vector3>& entryPositions, const std::vector<Platform::Vector3>& entryForwards)
    {
        // The size before the insertion becomes the ID, so the IDs count up from 0 and equal the
        // entry's index.
        ids.push_back(static_cast<std::int32_t>(ids.size()));
        states.push_back(state);
        frames.push_back(frame);
        frameCounts.push_back(frameCount);
        // Both lists must have exactly the agreed number of points; a shorter or longer one would
        // shift the entries that follow.
        positions.insert(positions.end(), entryPositions.begin(), entryPositions.end());
        forwards.insert(forwards.end(), entryForwards.begin(), entryForwards.end());
    }
};

/// The native arrays of one database, with its search index.
class NativeDatabase
{
public:
    explicit NativeDatabase(const SearchDatabase& db)
        : points(db.points)
        , positions(Make(db.positions))
        , forwards(Make(db.forwards))
        , ids(Make(db.ids))
        , states(Make(db.states))
        , frames(Make(db.frames))
        , frameCounts(Make(db.frameCounts))
        , index(TrajectorySearchIndex::Build(positions, forwards, states, db.points, Platform::Allocator::Persistent))
    {
    }

    ~NativeDatabase()
    {
        positions.Dispose();
        forwards.Dispose();
        ids.Dispose();
        states.Dispose();
        frames.Dispose();
        frameCounts.Dispose();
        index.Dispose();
    }

    // A copy would dispose the same arrays a second time in its destructor.
    NativeDatabase(const NativeDatabase&) = delete;
    NativeDatabase& operator=(const NativeDatabase&) = delete;

    // The caller owns the returned array and has to dispose it.
    template <class T>
    static Platform::NativeArray<T> Make(const std::vector<T>& values)
    {
        Platform::NativeArray<T> array(static_cast<int>(values.size()), Platform::Allocator::Persistent);
        array.CopyFrom(values);
        return array;
    }

    int points;
    Platform::NativeArray<Platform::Vector3> positions;
    Platform::NativeArray<Platform::Vector3> forwards;
    Platform::NativeArray<std::int32_t> ids;
    Platform::NativeArray<std::int32_t> states;
    Platform::NativeArray<std::int32_t> frames;
    Platform::NativeArray<std::int32_t> frameCounts;
    // Has to stay the last member: members are initialised in declaration order, and Build reads
    // the positions, forwards and states made before it.
    TrajectorySearchIndex index;
};

/// One query's settings.
struct SearchQuery
{
    // Given in the space that the matrix leads to, not relative to the character.
    std::vector<Platform::Vector3> positions;
    std::vector<Platform::Vector3> forwards;
    std::vector<std::int32_t> banned;
    Platform::Matrix4x4 matrix = Platform::Matrix4x4::identity();
    std::int32_t currentID = 0;
    std::int32_t state = 0;
    std::int32_t queryRate = 10;
    int slots = 10;
    float positionWeight = 1;
    float forwardWeight = 1;
};

// Ordinary copies of the job's output, which remain usable after the native arrays are gone. The
// same slot in both vectors belongs to one candidate.
struct SearchResult
{
    std::vector<std::int32_t> ids;
    std::vector<float> values;
};

/// Runs one search the way the runtime does (fresh zero-filled result arrays), indexed or plain.
inline SearchResult RunSearch(const NativeDatabase& db, const SearchQuery& q, bool indexed)
{
    using Platform::Allocator;
    TrajectoryMatchingJob job;
    // The arrays taken from the database are only borrowed, so they are missing from the disposals
    // at the end.
    job.animPositionArray = db.positions;
    job.animForwardArray = db.forwards;
    job.featureIDs = db.ids;
    job.featureState = db.states;
    job.featureFrame = db.frames;
    job.frameCountForIDs = db.frameCounts;
    job.movementPositionArray = NativeDatabase::Make(q.positions);
    job.movementForwardArray = NativeDatabase::Make(q.forwards);
    job.candidateIDs = Platform::NativeArray<std::int32_t>(q.slots, Allocator::TempJob);
    job.candidateValues = Platform::NativeArray<float>(q.slots, Allocator::TempJob);
    job.bannedIDs = Platform::NativeList<std::int32_t>(static_cast<int>(q.banned.size()), Allocator::Persistent);
    for (std::int32_t id : q.banned)
    {
        job.bannedIDs.Add(id);
    }
    job.movementMatrix = q.matrix;
    job.currentID = q.currentID;
    job.state = q.state;
    job.queryRate = q.queryRate;
    job.trajPoints = db.points;
    job.positionWeight = q.positionWeight;
    job.forwardWeight = q.forwardWeight;
    if (indexed)
    {
        // The index is set for this branch alone; the remaining inputs are the same for both
        // searches, so a difference in the results comes from the search itself.
        job.searchIndex = db.index;
        job.Execute();
    }
    else
    {
        ReferenceTrajectoryMatching(job);
    }
    // The results must be copied out before the arrays below are disposed.
    SearchResult result{job.candidateIDs.ToVector(), job.candidateValues.ToVector()};
    job.movementPositionArray.Dispose();
    job.movementForwardArray.Dispose();
    job.candidateIDs.Dispose();
    job.candidateValues.Dispose();
    job.bannedIDs.Dispose();
    return result;
}

} // namespace Wistmoor::MotionMatching::Testing
