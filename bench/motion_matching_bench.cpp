// The motion-matching searches on the producer's databases, queried by a player that follows a recorded joystick path.
#include "motion_matching/csv_handler.h"
#include "motion_matching/feature_vector.h"
#include "motion_matching/motion_matching.h"
#include "motion_matching/pose_matching_job.h"
#include "motion_matching/trajectory_matching_job.h"
#include "platform/math/quaternion.h"
#include "platform/services/jobs.h"
#include "platform/services/native_array.h"
#include "platform/services/resources.h"

#include <benchmark/benchmark.h>

#ifdef WISTMOOR_HAVE_ANIMDATA
#include "database_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

using namespace Wistmoor::MotionMatching;
using namespace Wistmoor::Platform;
using Wistmoor::TrajectoryPoint;
namespace fs = std::filesystem;

namespace
{

constexpr int points = 4;
constexpr int pointStep = 10;
constexpr int queryRate = 10;
constexpr int slots = 10;
constexpr int banQueueSize = 10;

//--- Databases, generated once per size into a temporary resources folder --------------------------------------------

class TempResources
{
public:
    TempResources()
    {
        std::string pattern = (fs::temp_directory_path() / "wistmoor-mm-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            root = pattern;
        }
    }

    ~TempResources()
    {
        if (!root.empty())
        {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }

    std::string root;
};

TempResources& Temp()
{
    static TempResources temp;
    return temp;
}

// The database as the runtime holds it: the feature vectors and their flat, entry-major copies.
struct Database
{
    std::vector<FeatureVector> entries;
    NativeArray<Vector3> positions;
    NativeArray<Vector3> forwards;
    NativeArray<std::int32_t> ids;
    NativeArray<std::int32_t> frames;
    NativeArray<std::int32_t> frameCounts;
    NativeArray<std::int32_t> states;
    TrajectorySearchIndex index;

    ~Database()
    {
        positions.Dispose();
        forwards.Dispose();
        ids.Dispose();
        frames.Dispose();
        frameCounts.Dispose();
        states.Dispose();
        index.Dispose();
    }
};

// Writes the producer's database of `rows` rows as the feature file of the temporary resources folder.
void WriteFeatureFile(int rows)
{
    std::string error;
    Wistmoor::AnimData::WriteTextFile(Temp().root + "/MotionMatching/AnimData.csv",
                                      Wistmoor::AnimData::GenerateDatabaseCsv(rows, Wistmoor::AnimData::defaultSeed),
                                      error);
    Resources::SetRoot(Temp().root);
}

Database& DatabaseOf(int rows)
{
    static std::map<int, std::unique_ptr<Database>> cache;
    auto& slot = cache[rows];
    if (slot)
    {
        return *slot;
    }
    WriteFeatureFile(rows);
    slot = std::make_unique<Database>();
    Database& db = *slot;
    CSVHandler handler;
    db.entries = handler.ReadCSV(points, pointStep);
    const int n = static_cast<int>(db.entries.size());
    db.positions = NativeArray<Vector3>(n * points, Allocator::Persistent);
    db.forwards = NativeArray<Vector3>(n * points, Allocator::Persistent);
    db.ids = NativeArray<std::int32_t>(n, Allocator::Persistent);
    db.frames = NativeArray<std::int32_t>(n, Allocator::Persistent);
    db.frameCounts = NativeArray<std::int32_t>(n, Allocator::Persistent);
    db.states = NativeArray<std::int32_t>(n, Allocator::Persistent);
    for (int i = 0; i < n; ++i)
    {
        const FeatureVector& e = db.entries[static_cast<std::size_t>(i)];
        db.ids[i] = e.GetID();
        db.frames[i] = e.GetFrame();
        db.frameCounts[i] = e.GetFrameCountForID();
        db.states[i] = e.GetState();
        for (int k = 0; k < points; ++k)
        {
            const TrajectoryPoint& p = e.GetTrajectory().GetTrajectoryPoints()[static_cast<std::size_t>(k)];
            db.positions[i * points + k] = p.GetPoint();
            db.forwards[i * points + k] = p.GetForward();
        }
    }
    db.index = TrajectorySearchIndex::Build(db.positions, db.forwards, db.states, points, Allocator::Persistent);
    return db;
}

//--- The player on a recorded joystick path ------------------------------------------------------------------------

// A stretch of the recording: the stick held at `angle` degrees (clockwise from ahead) and `strength` 0..1.
struct StickSegment
{
    float seconds;
    float angle;
    float strength;
};

const StickSegment recording[] = {
    {1.0f, 0, 0},     {3.0f, 0, 0.6f},    {2.5f, 60, 0.6f},  {2.0f, 120, 0.95f}, {2.0f, 200, 0.95f},
    {1.5f, 200, 0},   {3.0f, 270, 0.25f}, {2.0f, 330, 0.3f}, {1.0f, 330, 0},     {2.0f, 150, 0.6f},
    {2.5f, 90, 0.7f}, {3.0f, 10, 1.0f},   {1.5f, 10, 0},     {2.0f, 185, 0.55f}, {2.0f, 240, 0.2f},
};

// A simple kinematic character: it turns towards the stick and eases its speed towards the stick's gait.
struct Player
{
    Vector3 position;
    float heading = 0; // degrees
    float speed = 0;

    static float TargetSpeed(float strength)
    {
        return strength <= 0.05f ? 0.0f : strength < 0.35f ? 1.0f : strength < 0.8f ? 2.5f : 5.0f;
    }

    static int StateOf(float strength, float speed)
    {
        if (strength <= 0.05f)
        {
            return speed > 0.3f ? 2 : 0;
        }
        return strength < 0.35f ? 1 : strength < 0.8f ? 2 : 3;
    }

    void Step(float angle, float strength)
    {
        constexpr float dt = 0.02f;
        if (strength > 0.05f)
        {
            float delta = std::remainder(angle - heading, 360.0f);
            heading += std::clamp(delta, -540.0f * dt, 540.0f * dt);
        }
        const float target = TargetSpeed(strength);
        speed += std::clamp(target - speed, -5.0f * dt, 4.0f * dt);
        const float radians = heading * 3.14159265f / 180;
        position += Vector3(std::sin(radians), 0, std::cos(radians)) * (speed * dt);
    }

    Vector3 Forward() const
    {
        const float radians = heading * 3.14159265f / 180;
        return {std::sin(radians), 0, std::cos(radians)};
    }
};

// One search as the runtime makes it.
struct Query
{
    Matrix4x4 matrix;
    Vector3 positions[points];
    Vector3 forwards[points];
    std::int32_t currentID;
    std::int32_t state;
    std::vector<std::int32_t> banned;
};

TrajectoryMatchingJob MakeJob(const Database& db, const Query& q, NativeList<std::int32_t> banned, bool indexed)
{
    TrajectoryMatchingJob job;
    job.animPositionArray = db.positions;
    job.animForwardArray = db.forwards;
    job.featureIDs = db.ids;
    job.featureState = db.states;
    job.featureFrame = db.frames;
    job.frameCountForIDs = db.frameCounts;
    job.movementPositionArray = NativeArray<Vector3>(points, Allocator::TempJob);
    job.movementForwardArray = NativeArray<Vector3>(points, Allocator::TempJob);
    job.candidateIDs = NativeArray<std::int32_t>(slots, Allocator::TempJob);
    job.candidateValues = NativeArray<float>(slots, Allocator::TempJob);
    for (int k = 0; k < points; ++k)
    {
        job.movementPositionArray[k] = q.positions[k];
        job.movementForwardArray[k] = q.forwards[k];
    }
    job.bannedIDs = banned;
    job.movementMatrix = q.matrix;
    job.currentID = q.currentID;
    job.state = q.state;
    job.queryRate = queryRate;
    job.trajPoints = points;
    if (indexed)
    {
        job.searchIndex = db.index;
    }
    return job;
}

void DisposeJob(const TrajectoryMatchingJob& job)
{
    job.movementPositionArray.Dispose();
    job.movementForwardArray.Dispose();
    job.candidateIDs.Dispose();
    job.candidateValues.Dispose();
}

// The trajectory search written plainly, for a fair yardstick: one pass over raw arrays, the four filters, the cost
// term by term in the same order, and an insertion into the K slots. Nothing is hand-vectorised and the compiler
// gets the same flags as for the rest; the result is the same to the bit as the reference's.
void PlainScan(const TrajectoryMatchingJob& job)
{
    const Vector3* positions = job.animPositionArray.data();
    const Vector3* forwards = job.animForwardArray.data();
    const std::int32_t* ids = job.featureIDs.data();
    const std::int32_t* states = job.featureState.data();
    const std::int32_t* frames = job.featureFrame.data();
    const std::int32_t* frameCounts = job.frameCountForIDs.data();
    const Vector3* wantedPositions = job.movementPositionArray.data();
    const Vector3* wantedForwards = job.movementForwardArray.data();
    float* values = job.candidateValues.data();
    std::int32_t* candidates = job.candidateIDs.data();
    const int k = job.candidateIDs.Length();
    const int n = job.featureIDs.Length();
    const int p = job.trajPoints;
    std::vector<std::int32_t> banned(static_cast<std::size_t>(job.bannedIDs.Length()));
    for (int b = 0; b < job.bannedIDs.Length(); ++b)
    {
        banned[static_cast<std::size_t>(b)] = job.bannedIDs[b];
    }
    for (int s = 0; s < k; ++s)
    {
        values[s] = std::numeric_limits<float>::max();
    }
    for (int i = 0; i < n; ++i)
    {
        const std::int32_t id = ids[i];
        if (states[i] != job.state || (id >= job.currentID - job.queryRate && id <= job.currentID) ||
            frames[i] + job.queryRate > frameCounts[i] || std::find(banned.begin(), banned.end(), id) != banned.end())
        {
            continue;
        }
        float cost = 0;
        for (int j = 0; j < p; ++j)
        {
            const float dPos =
                (job.movementMatrix.MultiplyPoint3x4(positions[i * p + j]) - wantedPositions[j]).sqrMagnitude();
            const float dFwd =
                (job.movementMatrix.MultiplyVector(forwards[i * p + j]) - wantedForwards[j]).sqrMagnitude();
            const float a = job.positionWeight * dPos + 1.0f;
            cost += a * a;
            const float b = job.forwardWeight * dFwd + 1.0f;
            cost += b * b;
        }
        if (!(cost < values[k - 1]))
        {
            continue;
        }
        int slot = k - 1;
        while (slot > 0 && cost < values[slot - 1])
        {
            values[slot] = values[slot - 1];
            candidates[slot] = candidates[slot - 1];
            --slot;
        }
        values[slot] = cost;
        candidates[slot] = id;
    }
}

// The plain search as a job, for timing it the way the runtime would run it.
struct ReferenceJob
{
    TrajectoryMatchingJob job;

    void Execute() { ReferenceTrajectoryMatching(job); }
};

// The pose stage, run inline as the runtime runs it: the candidates' poses against the pose of the entry being played;
// gives the chosen id.
std::int32_t RunPoseJob(const Database& db, const std::vector<std::int32_t>& candidates, std::int32_t currentID)
{
    const int n = static_cast<int>(db.entries.size());
    const MMPose& now = db.entries[static_cast<std::size_t>(std::clamp(currentID, 0, n - 1))].GetPose();
    PoseMatchingJob job;
    job.SetQuery(now);
    job.bestID = NativeArray<std::int32_t>(1, Allocator::TempJob);
    job.candidateIDs = NativeArray<std::int32_t>(static_cast<int>(candidates.size()), Allocator::TempJob);
    job.candidatesPoseData = NativeArray<Vector3>(static_cast<int>(candidates.size()) * 7, Allocator::TempJob);
    for (int c = 0; c < static_cast<int>(candidates.size()); ++c)
    {
        const std::int32_t id = candidates[static_cast<std::size_t>(c)];
        job.SetCandidate(c, id, db.entries[static_cast<std::size_t>(id)].GetPose());
    }
    JobSystem::Instance().RunJobInline(job).Complete();
    const std::int32_t best = job.bestID[0];
    job.bestID.Dispose();
    job.candidateIDs.Dispose();
    job.candidatesPoseData.Dispose();
    return best;
}

// Drives the player along the recording and searches every tenth step as the runtime does, recording each query.
std::vector<Query> RecordQueries(const Database& db)
{
    std::vector<Query> queries;
    Player player;
    std::int32_t currentID = 0;
    std::vector<std::int32_t> banned;
    int queueCounter = 0;
    int step = 0;
    const int n = static_cast<int>(db.entries.size());
    for (const StickSegment& segment : recording)
    {
        const int steps = static_cast<int>(segment.seconds * 50);
        for (int s = 0; s < steps; ++s, ++step)
        {
            player.Step(segment.angle, segment.strength);
            if (step % queryRate != 0)
            {
                continue;
            }
            currentID += queryRate;
            Query q;
            q.matrix = Matrix4x4::TRS(player.position, Quaternion::Euler(0, player.heading, 0), Vector3::one());
            Player future = player;
            int predicted = 0;
            for (int k = 0; k < points; ++k)
            {
                // Point k after 1 + k × 10 steps of the present stick.
                for (; predicted < 1 + k * pointStep; ++predicted)
                {
                    future.Step(segment.angle, segment.strength);
                }
                q.positions[k] = future.position;
                q.forwards[k] = future.Forward();
            }
            q.currentID = currentID;
            q.state = Player::StateOf(segment.strength, player.speed);
            q.banned = banned;
            queries.push_back(q);

            NativeList<std::int32_t> list(banQueueSize, Allocator::TempJob);
            for (std::int32_t id : banned)
            {
                list.Add(id);
            }
            TrajectoryMatchingJob job = MakeJob(db, q, list, true);
            job.Execute();
            std::vector<std::int32_t> candidates = job.candidateIDs.ToVector();
            DisposeJob(job);
            list.Dispose();
            const std::int32_t chosen = RunPoseJob(db, candidates, std::min(currentID, n - 1));
            currentID = chosen;
            banned.push_back(chosen);
            if (static_cast<int>(banned.size()) > banQueueSize)
            {
                banned[static_cast<std::size_t>(queueCounter)] = banned.back();
                banned.pop_back();
            }
            queueCounter = (queueCounter + 1) % banQueueSize;
        }
    }
    return queries;
}

struct Recorded
{
    Database* db;
    std::vector<Query> queries;
    std::vector<NativeList<std::int32_t>> banned;
};

Recorded& RecordedOf(int rows)
{
    static std::map<int, std::unique_ptr<Recorded>> cache;
    auto& slot = cache[rows];
    if (!slot)
    {
        slot = std::make_unique<Recorded>();
        slot->db = &DatabaseOf(rows);
        slot->queries = RecordQueries(*slot->db);
        for (const Query& q : slot->queries)
        {
            NativeList<std::int32_t> list(banQueueSize, Allocator::Persistent);
            for (std::int32_t id : q.banned)
            {
                list.Add(id);
            }
            slot->banned.push_back(list);
        }
    }
    return *slot;
}

//--- Benchmarks ------------------------------------------------------------------------------------------------------

// One trajectory search as the runtime runs it: four per-search arrays, one job scheduled and waited for.
void TrajectorySearch(benchmark::State& state, bool indexed)
{
    Recorded& r = RecordedOf(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
    {
        const std::size_t q = next++ % r.queries.size();
        TrajectoryMatchingJob job = MakeJob(*r.db, r.queries[q], r.banned[q], indexed);
        if (indexed)
        {
            JobSystem::Instance().ScheduleJob(job).Complete();
        }
        else
        {
            JobSystem::Instance().ScheduleJob(ReferenceJob{job}).Complete();
        }
        benchmark::DoNotOptimize(job.candidateIDs[0]);
        DisposeJob(job);
    }
    state.counters["queries"] = static_cast<double>(r.queries.size());
}

// What scheduling one job and waiting for it costs with nothing to do: the floor under TrajectoryJob.
struct EmptyJob
{
    void Execute() {}
};

// Times `once` per iteration and marks the mean against the target, in microseconds: within_target is 1 or 0.
template <class F>
void TimeAgainstTarget(benchmark::State& state, double targetMicroseconds, F&& once)
{
    double seconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        once();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double us = seconds / static_cast<double>(state.iterations()) * 1e6;
    state.counters["target_us"] = targetMicroseconds;
    state.counters["mean_us"] = us;
    state.counters["within_target"] = us < targetMicroseconds ? 1 : 0;
}

void JobRoundTrip(benchmark::State& state)
{
    TimeAgainstTarget(state, 5, [] { JobSystem::Instance().ScheduleJob(EmptyJob{}).Complete(); });
}

// The same empty job run inline, as the runtime runs its small jobs.
void JobInline(benchmark::State& state)
{
    EmptyJob job;
    TimeAgainstTarget(state, 5, [&job] { JobSystem::Instance().RunJobInline(job).Complete(); });
}

// One whole search as the runtime makes it for one character: the trajectory job and then the pose job, each with its
// per-search arrays; the trajectory job inline up to the runtime's size for that, else scheduled and waited for.
std::int32_t WholeSearchOnce(const Recorded& r, std::size_t q)
{
    TrajectoryMatchingJob job = MakeJob(*r.db, r.queries[q], r.banned[q], true);
    if (static_cast<std::int64_t>(r.db->ids.Length()) * points <= MotionMatching::MotionMatching::inlineSearchPoints)
    {
        JobSystem::Instance().RunJobInline(job).Complete();
    }
    else
    {
        JobSystem::Instance().ScheduleJob(job).Complete();
    }
    const std::vector<std::int32_t> candidates = job.candidateIDs.ToVector();
    DisposeJob(job);
    return RunPoseJob(*r.db, candidates, r.queries[q].currentID);
}

void WholeSearch(benchmark::State& state)
{
    const Recorded& r = RecordedOf(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    TimeAgainstTarget(state, 40, [&] { benchmark::DoNotOptimize(WholeSearchOnce(r, next++ % r.queries.size())); });
}

// Sixteen characters searching in the same physics step, each as its component does: one after another on the game
// thread. Run under `taskset -c 0,1` for the two-core figure.
void SixteenCharacters(benchmark::State& state)
{
    const Recorded& r = RecordedOf(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    TimeAgainstTarget(state, 500,
                      [&]
                      {
                          for (int character = 0; character < 16; ++character)
                          {
                              benchmark::DoNotOptimize(WholeSearchOnce(r, next++ % r.queries.size()));
                          }
                      });
}

void TrajectoryJob(benchmark::State& state)
{
    TrajectorySearch(state, true);
}

void TrajectoryReference(benchmark::State& state)
{
    TrajectorySearch(state, false);
}

// Both searches over the whole recording: the speed-up, and a check that every result is the same to the bit.
void TrajectorySpeedup(benchmark::State& state)
{
    Recorded& r = RecordedOf(static_cast<int>(state.range(0)));
    double reference = 0;
    double scan = 0;
    double production = 0;
    auto same = [](const TrajectoryMatchingJob& a, const TrajectoryMatchingJob& b)
    {
        return a.candidateIDs.ToVector() == b.candidateIDs.ToVector() &&
               std::memcmp(a.candidateValues.data(), b.candidateValues.data(), sizeof(float) * slots) == 0;
    };
    for (auto _ : state)
    {
        for (std::size_t q = 0; q < r.queries.size(); ++q)
        {
            TrajectoryMatchingJob plain = MakeJob(*r.db, r.queries[q], r.banned[q], false);
            TrajectoryMatchingJob scanned = MakeJob(*r.db, r.queries[q], r.banned[q], false);
            TrajectoryMatchingJob fast = MakeJob(*r.db, r.queries[q], r.banned[q], true);
            auto t0 = std::chrono::steady_clock::now();
            ReferenceTrajectoryMatching(plain);
            auto t1 = std::chrono::steady_clock::now();
            PlainScan(scanned);
            auto t2 = std::chrono::steady_clock::now();
            fast.Execute();
            auto t3 = std::chrono::steady_clock::now();
            reference += std::chrono::duration<double>(t1 - t0).count();
            scan += std::chrono::duration<double>(t2 - t1).count();
            production += std::chrono::duration<double>(t3 - t2).count();
            const bool allSame = same(plain, fast) && same(plain, scanned);
            DisposeJob(plain);
            DisposeJob(scanned);
            DisposeJob(fast);
            if (!allSame)
            {
                state.SkipWithError("the indexed search or the plain scan differs from the reference");
                return;
            }
        }
    }
    const double searches = static_cast<double>(state.iterations() * r.queries.size());
    // The index against the plain scan is the honest gain; against the reference, which checks every index, it
    // looks larger.
    state.counters["speedup_vs_plain"] = scan / production;
    state.counters["speedup_vs_reference"] = reference / production;
    state.counters["reference_us"] = reference / searches * 1e6;
    state.counters["plain_us"] = scan / searches * 1e6;
    state.counters["indexed_us"] = production / searches * 1e6;
}

// One pose search as the runtime runs it, on the recorded queries' candidates.
void PoseJob(benchmark::State& state)
{
    Recorded& r = RecordedOf(static_cast<int>(state.range(0)));
    std::vector<std::vector<std::int32_t>> candidates;
    for (std::size_t q = 0; q < r.queries.size(); ++q)
    {
        TrajectoryMatchingJob job = MakeJob(*r.db, r.queries[q], r.banned[q], true);
        job.Execute();
        candidates.push_back(job.candidateIDs.ToVector());
        DisposeJob(job);
    }
    std::size_t next = 0;
    for (auto _ : state)
    {
        const std::size_t q = next++ % candidates.size();
        benchmark::DoNotOptimize(RunPoseJob(*r.db, candidates[q], r.queries[q].currentID));
    }
}

// The heap bytes in use, where the C library tells them.
double HeapInUse()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

// Reading the feature file into the database; bytes_per_row is what a loaded database keeps (the entries and the
// handler's column lists, as the runtime keeps them).
void CsvLoad(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    WriteFeatureFile(rows);
    {
        const double before = HeapInUse();
        CSVHandler handler;
        std::vector<FeatureVector> entries = handler.ReadCSV(points, pointStep);
        state.counters["bytes_per_row"] = (HeapInUse() - before) / rows;
    }
    for (auto _ : state)
    {
        CSVHandler handler;
        std::vector<FeatureVector> entries = handler.ReadCSV(points, pointStep);
        if (static_cast<int>(entries.size()) != rows)
        {
            state.SkipWithError("the feature file did not load");
            return;
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// Parsing the feature file's text alone, without reading the file.
void CsvParse(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const std::string text = Wistmoor::AnimData::GenerateDatabaseCsv(rows, Wistmoor::AnimData::defaultSeed);
    for (auto _ : state)
    {
        CSVHandler handler;
        CSVReadResult result = handler.ReadCSVText(text, "MotionMatching/AnimData", points, pointStep);
        if (static_cast<int>(result.featureVectors.size()) != rows)
        {
            state.SkipWithError("the feature file did not parse");
            return;
        }
        benchmark::DoNotOptimize(result.featureVectors.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(JobRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(JobInline)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeSearch)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SixteenCharacters)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrajectoryJob)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrajectoryReference)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrajectorySpeedup)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PoseJob)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CsvLoad)->Arg(30000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(CsvParse)->Arg(30000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

#else

namespace
{

// Built without tools/animdata there are no databases to search.
void MotionMatchingNeedsTheProducer(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    state.SkipWithError("built without tools/animdata: add add_subdirectory(tools) to the root CMakeLists.txt");
}

BENCHMARK(MotionMatchingNeedsTheProducer);

} // namespace

#endif
