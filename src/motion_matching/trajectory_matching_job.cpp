#include "motion_matching/trajectory_matching_job.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// The indexed search must give the same costs to the bit as the plain one. Fusing a multiply and an add rounds once
// instead of twice, and a compiler may fuse in one loop and not in the other, so fusing is off in this file.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace Wistmoor::MotionMatching
{

using Platform::Allocator;
using Platform::Matrix4x4;
using Platform::NativeArray;
using Platform::NativeList;
using Platform::Vector3;

namespace
{

constexpr float maxCost = std::numeric_limits<float>::max();
constexpr int lanes = TrajectorySearchIndex::leafSize;
static_assert(TrajectorySearchIndex::fanOut == lanes, "a group of nodes is bounded as one block of lanes");
// The indexed search keeps its per-query frame on the stack; longer trajectories take the plain scan.
constexpr int maxIndexedPoints = 16;
// Up to this many slots the search first finds a ceiling for the K-th cost (see IndexedSearch::Seed).
constexpr int maxSeedSlots = 64;

//--- The rules shared by both searches ---------------------------------------------------------------------------

// In 64 bits, so that ids near the int32 limits do not wrap.
bool InPlayedStretch(std::int32_t id, std::int32_t currentID, std::int32_t queryRate)
{
    const std::int64_t from = static_cast<std::int64_t>(currentID) - queryRate;
    return id >= from && id <= currentID;
}

bool TooFewFramesLeft(std::int32_t frame, std::int32_t queryRate, std::int32_t frameCount)
{
    return static_cast<std::int64_t>(frame) + queryRate > frameCount;
}

bool IsBanned(const NativeList<std::int32_t>& banned, std::int32_t id)
{
    for (int b = 0; b < banned.Length(); ++b)
    {
        if (banned[b] == id)
        {
            return true;
        }
    }
    return false;
}

// Keeps the slots in ascending cost; an equal cost goes after the ones already held, and one equal to the last slot
// stays out.
void Insert(float* values, std::int32_t* ids, int slots, float cost, std::int32_t id)
{
    if (!(cost < values[slots - 1]))
    {
        return;
    }
    int p = slots;
    while (p > 0 && cost < values[p - 1])
    {
        --p;
    }
    for (int m = slots - 1; m > p; --m)
    {
        values[m] = values[m - 1];
        ids[m] = ids[m - 1];
    }
    values[p] = cost;
    ids[p] = id;
}

int SlotCount(const TrajectoryMatchingJob& job)
{
    return std::min(job.candidateIDs.Length(), job.candidateValues.Length());
}

//--- The indexed search ------------------------------------------------------------------------------------------

// Four lanes of a block at once (the compiler's portable vector type: SSE on x86, NEON on ARM); a block is four
// quads. Every operation is the plain IEEE one lane by lane, so a cost comes out to the bit as the scalar code gives
// it.
using Quad = float __attribute__((vector_size(16)));
using QuadMask = std::int32_t __attribute__((vector_size(16)));
constexpr int quads = lanes / 4;
static_assert(lanes % 4 == 0, "a block is a whole number of quads");

Quad LoadQuad(const float* p)
{
    Quad q;
    std::memcpy(&q, p, sizeof q);
    return q;
}

void StoreQuad(float* p, Quad q)
{
    std::memcpy(p, &q, sizeof q);
}

// a > b ? a : b, lane by lane; the bounds never hold a NaN.
Quad MaxQuad(Quad a, Quad b)
{
    return a > b ? a : b;
}

float Max(float a, float b)
{
    return a > b ? a : b;
}

bool IsFinite(float v)
{
    return std::isfinite(v);
}

int VectorCount(int trajPoints)
{
    return 2 * trajPoints;
}

// The coordinates stored per vector: x, y and z, or on flat data x and z only.
int Coords(bool flat)
{
    return flat ? 2 : 3;
}

std::size_t LeafFloats(int trajPoints, bool flat)
{
    return static_cast<std::size_t>(VectorCount(trajPoints)) * Coords(flat) * lanes;
}

std::size_t ChunkFloats(int trajPoints, bool flat)
{
    return static_cast<std::size_t>(VectorCount(trajPoints)) * 2 * Coords(flat) * lanes;
}

std::uint8_t StateBit(std::int32_t state)
{
    return state >= 0 && state <= 6 ? static_cast<std::uint8_t>(1u << state) : std::uint8_t{0x80};
}

// What one query needs for the bounds: the request taken into the character's local frame, and how far the rounding
// of the exact cost may move a point, as a margin on every box.
struct QueryFrame
{
    bool spatial = false;
    // |A v|^2 >= lambda |v|^2 for the matrix's linear part A.
    float lambda = 0;
    // Per vector (points, then forwards): the local target widened by the margin, and the term's weight (negative when
    // the term gives no bound).
    float up[2 * maxIndexedPoints][3] = {};
    float down[2 * maxIndexedPoints][3] = {};
    float weight[2 * maxIndexedPoints] = {};
    // Per vector, the square of the y gap between the target and a box of flat data (y range 0).
    float flatGap2[2 * maxIndexedPoints] = {};
    // The request in world coordinates, for the exact cost.
    float position[maxIndexedPoints][3] = {};
    float forward[maxIndexedPoints][3] = {};
};

void PrepareQuery(const TrajectoryMatchingJob& job, const TrajectorySearchIndex& index, QueryFrame& q)
{
    const int points = job.trajPoints;
    const Matrix4x4& t = job.movementMatrix;
    for (int j = 0; j < points; ++j)
    {
        const Vector3 p = job.movementPositionArray[j];
        const Vector3 f = job.movementForwardArray[j];
        q.position[j][0] = p.x;
        q.position[j][1] = p.y;
        q.position[j][2] = p.z;
        q.forward[j][0] = f.x;
        q.forward[j][1] = f.y;
        q.forward[j][2] = f.z;
    }

    // Pruning works in the character's frame, which needs the linear part to be a rotation with a uniform scale: then
    // A^-1 is close to A^T / s^2. Any other transform still searches exactly, only without skipping blocks.
    double a[3][3]; // a[c] is column c
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            a[c][r] = t.m[c * 4 + r];
        }
    }
    double g[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            g[i][j] = a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2];
        }
    }
    const double s2 = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
    double delta = 0;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            delta = std::max(delta, std::fabs(g[i][j] - (i == j ? s2 : 0.0)) / s2);
        }
    }
    double translationMax =
        std::max({std::fabs(double(t.m[12])), std::fabs(double(t.m[13])), std::fabs(double(t.m[14]))});
    double rowAbsSum = 0;
    for (int r = 0; r < 3; ++r)
    {
        rowAbsSum = std::max(rowAbsSum, std::fabs(a[0][r]) + std::fabs(a[1][r]) + std::fabs(a[2][r]));
    }
    if (!(s2 > 1e-12 && s2 < 1e30 && delta <= 1e-3 && std::isfinite(translationMax) && translationMax < 1e30 &&
          std::isfinite(rowAbsSum)))
    {
        q.spatial = false;
        return;
    }
    const double s = std::sqrt(s2);
    // Gershgorin on A^T A: every eigenvalue is at least s^2 (1 - 3 delta).
    q.lambda = static_cast<float>(s2 * (1.0 - 3.0 * delta) * (1.0 - 1e-6));
    const double sigmaMin = s * std::sqrt(1.0 - 3.0 * delta);

    bool finite = true;
    for (int v = 0; v < VectorCount(points); ++v)
    {
        const bool isPoint = v < points;
        const int j = isPoint ? v : v - points;
        const float* target = isPoint ? q.position[j] : q.forward[j];
        const double coordinateMax = isPoint ? index.maxPositionCoordinate : index.maxForwardCoordinate;
        const double shift = isPoint ? translationMax : 0.0;
        double c[3];
        double targetMax = 0;
        for (int r = 0; r < 3; ++r)
        {
            c[r] = double(target[r]) - (isPoint ? double(t.m[12 + r]) : 0.0);
            targetMax = std::max(targetMax, std::fabs(double(target[r])));
        }
        const double cLength = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        double local[3];
        double localMax = 0;
        for (int k = 0; k < 3; ++k)
        {
            local[k] = (a[k][0] * c[0] + a[k][1] * c[1] + a[k][2] * c[2]) / s2;
            localMax = std::max(localMax, std::fabs(local[k]));
        }
        // The margin, in local units: the error of A^T / s^2 as the inverse; the float rounding of the exact cost's
        // transform and subtraction (a few units in the last place of the magnitudes involved, taken generously as
        // 1e-6 of them); and the rounding of the bound's own box arithmetic.
        const double inverseError = 4.0 * delta * cLength / s;
        const double costRounding = 1e-6 * (rowAbsSum * coordinateMax + shift + targetMax) / (0.99 * sigmaMin);
        const double boxRounding = 1e-6 * (coordinateMax + localMax + inverseError + costRounding);
        const double margin = (inverseError + costRounding + boxRounding) * 1.001 + 1e-30;
        for (int k = 0; k < 3; ++k)
        {
            q.up[v][k] = static_cast<float>(local[k] + margin);
            q.down[v][k] = static_cast<float>(local[k] - margin);
            finite = finite && std::isfinite(q.up[v][k]) && std::isfinite(q.down[v][k]);
        }
        const float flatGap = Max(Max(0.0f - q.up[v][1], q.down[v][1] - 0.0f), 0.0f);
        q.flatGap2[v] = flatGap * flatGap;
        const float w = isPoint ? job.positionWeight : job.forwardWeight;
        // A negative weight can make a term reach 0, so such a term bounds nothing; NaN likewise.
        q.weight[v] = w >= 0 ? w : -1.0f;
    }
    q.spatial = finite;
}

class IndexedSearch
{
public:
    IndexedSearch(const TrajectoryMatchingJob& job, const QueryFrame& q)
        : _job(job)
        , _q(q)
        , _index(job.searchIndex)
        , _points(job.trajPoints)
        , _slots(SlotCount(job))
        , _values(job.candidateValues.data())
        , _ids(job.candidateIDs.data())
        , _entryData(job.searchIndex.entryData.data())
        , _featureIDs(job.featureIDs.data())
        , _featureState(job.featureState.data())
        , _featureFrame(job.featureFrame.data())
        , _frameCounts(job.frameCountForIDs.data())
        , _stateBit(StateBit(job.state))
        , _flat(job.searchIndex.flatY)
        , _leafFloats(LeafFloats(job.trajPoints, job.searchIndex.flatY))
        , _chunkFloats(ChunkFloats(job.trajPoints, job.searchIndex.flatY))
    {
        const int banned = job.bannedIDs.Length();
        if (banned <= maxBanned)
        {
            _bannedCount = banned;
            for (int b = 0; b < banned; ++b)
            {
                _banned[b] = job.bannedIDs[b];
            }
        }
    }

    void Run()
    {
        const int top = static_cast<int>(_index.levelNodeCounts.size()) - 1;
        if (top < 0)
        {
            return;
        }
        const float* m = _job.movementMatrix.m;
        if (_flat && _points > 0 && !(std::isfinite(m[4]) && std::isfinite(m[5]) && std::isfinite(m[6])))
        {
            // Every y is 0, and 0 times an infinity or a NaN is a NaN: every cost is NaN and no entry can enter.
            return;
        }
        if (_q.spatial && _slots <= maxSeedSlots)
        {
            _ceiling = Seed(top);
        }
        Visit(top, 0);
    }

private:
    float Kth() const { return _values[_slots - 1]; }

    // An entry is worth looking at while its cost (or a bound of it) is below the K-th slot and not above the
    // ceiling: K entries that qualify are known to cost at most the ceiling, so one costing more can never be among
    // the final K, and leaving it out changes nothing. On a tie with the ceiling the index order decides, so ties
    // stay in.
    bool Open(float cost) const { return cost < Kth() && !(cost > _ceiling); }

    // A lower bound shuts its entries out only when it is a number: a NaN bound (an overflow against a zero weight)
    // proves nothing, so those entries are costed exactly.
    bool Shut(float bound) const { return bound >= Kth() || bound > _ceiling; }

    // Finds a ceiling for the final K-th cost before the in-order scan: follows the lowest bounds down to one group
    // of blocks, evaluates its blocks best bound first until K qualifying entries are costed, and takes the highest
    // of those K costs. Without a ceiling the scan only prunes against the K-th slot, which is loose until it
    // has seen many good entries.
    float Seed(int top)
    {
        const float none = std::numeric_limits<float>::infinity();
        int chunk = 0;
        float bounds[lanes];
        for (int level = top; level > 0; --level)
        {
            Bounds(_index.levelBounds[static_cast<std::size_t>(level)].data() +
                       static_cast<std::size_t>(chunk) * _chunkFloats,
                   bounds);
            const std::uint8_t* states = _index.levelStates[static_cast<std::size_t>(level)].data();
            const int nodeCount = _index.levelNodeCounts[static_cast<std::size_t>(level)];
            int best = -1;
            for (int n = 0; n < lanes && chunk * lanes + n < nodeCount; ++n)
            {
                if ((states[chunk * lanes + n] & (_stateBit | 0x80)) != 0 && (best < 0 || bounds[n] < bounds[best]))
                {
                    best = n;
                }
            }
            if (best < 0)
            {
                return none;
            }
            chunk = chunk * lanes + best;
        }
        Bounds(_index.levelBounds[0].data() + static_cast<std::size_t>(chunk) * _chunkFloats, bounds);
        bool used[lanes] = {};
        float costs[maxSeedSlots];
        int found = 0;
        const int leafCount = _index.levelNodeCounts[0];
        while (found < _slots)
        {
            int best = -1;
            for (int n = 0; n < lanes && chunk * lanes + n < leafCount; ++n)
            {
                if (!used[n] && (_index.levelStates[0].data()[chunk * lanes + n] & (_stateBit | 0x80)) != 0 &&
                    (best < 0 || bounds[n] < bounds[best]))
                {
                    best = n;
                }
            }
            if (best < 0)
            {
                return none;
            }
            used[best] = true;
            QuadMask pass[quads];
            float sum[lanes];
            const int leaf = chunk * lanes + best;
            if (Qualifying(leaf, pass) == 0)
            {
                continue;
            }
            Costs(leaf, pass, sum, false);
            for (int l = 0; l < lanes && found < _slots; ++l)
            {
                // Only a cost that would enter an empty slot counts: NaN and the largest float never do.
                if (pass[l / 4][l % 4] != 0 && sum[l] < maxCost)
                {
                    costs[found++] = sum[l];
                }
            }
        }
        return *std::max_element(costs, costs + found);
    }

    // Lower bounds of the cost of every entry below each of the 16 nodes of one group. On flat data every box's y
    // range is 0 and its gap to the target a constant of the query, so only x and z are read.
    template <bool flat>
    void ChunkBounds(const float* chunk, float* out) const
    {
        const Quad zero = {};
        Quad sum[quads] = {};
        for (int v = 0; v < VectorCount(_points); ++v)
        {
            const float w = _q.weight[v];
            if (w < 0)
            {
                continue;
            }
            constexpr int c = flat ? 2 : 3;
            const float* box = chunk + static_cast<std::size_t>(v) * 2 * c * lanes;
            const float* up = _q.up[v];
            const float* down = _q.down[v];
            for (int h = 0; h < quads; ++h)
            {
                const float* b = box + 4 * h;
                const Quad gx = MaxQuad(MaxQuad(LoadQuad(b) - up[0], down[0] - LoadQuad(b + c * lanes)), zero);
                Quad gy2;
                if constexpr (flat)
                {
                    gy2 = zero + _q.flatGap2[v];
                }
                else
                {
                    const Quad gy =
                        MaxQuad(MaxQuad(LoadQuad(b + lanes) - up[1], down[1] - LoadQuad(b + 4 * lanes)), zero);
                    gy2 = gy * gy;
                }
                const Quad gz = MaxQuad(
                    MaxQuad(LoadQuad(b + (c - 1) * lanes) - up[2], down[2] - LoadQuad(b + (2 * c - 1) * lanes)), zero);
                const Quad d = _q.lambda * (gx * gx + gy2 + gz * gz);
                const Quad a = w * d + 1.0f;
                sum[h] += a * a;
            }
        }
        for (int h = 0; h < quads; ++h)
        {
            // Covers the relative rounding of the squares and sums on both sides.
            StoreQuad(out + 4 * h, sum[h] * (1.0f - 1e-5f));
        }
    }

    void Visit(int level, int chunk)
    {
        float bounds[lanes] = {};
        const float* chunkData = _index.levelBounds[static_cast<std::size_t>(level)].data();
        if (_q.spatial)
        {
            Bounds(chunkData + static_cast<std::size_t>(chunk) * _chunkFloats, bounds);
        }
        const std::uint8_t* states = _index.levelStates[static_cast<std::size_t>(level)].data();
        const int nodeCount = _index.levelNodeCounts[static_cast<std::size_t>(level)];
        // The nodes worth a look, fetched from memory ahead of their turn: a large database is far bigger than the
        // caches, and the nodes a query opens lie scattered over it.
        int open[lanes];
        int openCount = 0;
        for (int n = 0; n < lanes; ++n)
        {
            const int node = chunk * lanes + n;
            if (node >= nodeCount)
            {
                break;
            }
            if ((states[node] & (_stateBit | 0x80)) != 0 && !Shut(bounds[n]))
            {
                open[openCount++] = n;
                Prefetch(level, node);
            }
        }
        for (int o = 0; o < openCount; ++o)
        {
            const int n = open[o];
            // Every entry below costs at least the bound, so none of them could enter; the K-th cost may have
            // dropped since the node was listed.
            if (Shut(bounds[n]))
            {
                continue;
            }
            const int node = chunk * lanes + n;
            if (level == 0)
            {
                EvaluateLeaf(node);
            }
            else
            {
                Visit(level - 1, node);
            }
        }
    }

    // Asks for the memory a visit of `node` on `level` reads first: a leaf's entries, or a group's bounds.
    void Prefetch(int level, int node) const
    {
        const char* from;
        std::size_t bytes;
        if (level == 0)
        {
            from = reinterpret_cast<const char*>(_entryData + static_cast<std::size_t>(node) * _leafFloats);
            bytes = _leafFloats * sizeof(float);
            __builtin_prefetch(_featureState + static_cast<std::size_t>(node) * lanes);
            __builtin_prefetch(_featureIDs + static_cast<std::size_t>(node) * lanes);
            __builtin_prefetch(_featureFrame + static_cast<std::size_t>(node) * lanes);
            __builtin_prefetch(_frameCounts + static_cast<std::size_t>(node) * lanes);
        }
        else
        {
            from = reinterpret_cast<const char*>(_index.levelBounds[static_cast<std::size_t>(level - 1)].data() +
                                                 static_cast<std::size_t>(node) * _chunkFloats);
            bytes = _chunkFloats * sizeof(float);
        }
        for (std::size_t at = 0; at < bytes; at += 64)
        {
            __builtin_prefetch(from + at);
        }
    }

    // The lanes of a block that pass the four filters, as a mask per quad; gives their count. Branch-free per lane:
    // the filters' outcomes vary from lane to lane, which a branch per filter would mispredict.
    int Qualifying(int leaf, QuadMask* pass) const
    {
        const int first = leaf * lanes;
        const int count = std::min(lanes, _index.entryCount - first);
        std::int32_t keep[lanes] = {};
        std::int32_t ids[lanes] = {};
        const std::int32_t state = _job.state;
        const std::int32_t currentID = _job.currentID;
        const std::int32_t queryRate = _job.queryRate;
        for (int l = 0; l < count; ++l)
        {
            const int i = first + l;
            const std::int32_t id = _featureIDs[i];
            const int sameState = _featureState[i] == state ? 1 : 0;
            const int played = InPlayedStretch(id, currentID, queryRate) ? 1 : 0;
            const int tooFew = TooFewFramesLeft(_featureFrame[i], queryRate, _frameCounts[i]) ? 1 : 0;
            keep[l] = -(sameState & ~played & ~tooFew & 1);
            ids[l] = id;
        }
        QuadMask idQuads[quads];
        std::memcpy(pass, keep, sizeof keep);
        std::memcpy(idQuads, ids, sizeof ids);
        if (_bannedCount >= 0)
        {
            for (int b = 0; b < _bannedCount; ++b)
            {
                for (int h = 0; h < quads; ++h)
                {
                    pass[h] &= ~(idQuads[h] == _banned[b]);
                }
            }
        }
        else
        {
            for (int l = 0; l < count; ++l)
            {
                if (pass[l / 4][l % 4] != 0 && IsBanned(_job.bannedIDs, ids[l]))
                {
                    pass[l / 4][l % 4] = 0;
                }
            }
        }
        const QuadMask total = pass[0] + pass[1] + pass[2] + pass[3];
        return -(total[0] + total[1] + total[2] + total[3]);
    }

    void EvaluateLeaf(int leaf)
    {
        QuadMask pass[quads];
        if (Qualifying(leaf, pass) == 0)
        {
            return;
        }
        float sum[lanes];
        if (!Costs(leaf, pass, sum, true))
        {
            return;
        }
        const int first = leaf * lanes;
        for (int l = 0; l < lanes; ++l)
        {
            if (pass[l / 4][l % 4] != 0 && !(sum[l] > _ceiling))
            {
                Insert(_values, _ids, _slots, sum[l], _featureIDs[first + l]);
            }
        }
    }

    void Bounds(const float* chunk, float* out) const
    {
        _flat ? ChunkBounds<true>(chunk, out) : ChunkBounds<false>(chunk, out);
    }

    bool Costs(int leaf, const QuadMask* pass, float* sum, bool mayStop) const
    {
        return _flat ? LeafCosts<true>(leaf, pass, sum, mayStop) : LeafCosts<false>(leaf, pass, sum, mayStop);
    }

    // Whether any lane of `pass` could still enter with a cost of at least `bound`.
    bool AnyOpen(const Quad* bound, const QuadMask* pass) const
    {
        const float kth = Kth();
        QuadMask open = {};
        for (int h = 0; h < quads; ++h)
        {
            // Open(bound), lane by lane: a NaN bound compares false both ways and stays open.
            open |= pass[h] & ~((bound[h] >= kth) | (bound[h] > _ceiling));
        }
        return (open[0] | open[1] | open[2] | open[3]) != 0;
    }

    // The exact cost of all 16 lanes of a block, summed in the same order of operations as the plain search. The
    // terms are computed farthest point first, as the far points tell paths apart best: with weights that are not
    // negative every term is at least 1, so the terms so far plus one per term still to come bound the cost from
    // below (less a margin for the rounding of the in-order sum). With `mayStop`, gives false as soon as that bound
    // shuts every lane of `pass`.
    // On flat data (every y 0; the search runs only with a finite y column of the matrix) the y products are zeros
    // that change no sum but perhaps the sign of a zero, which the squares drop: leaving them out gives the same cost
    // bits.
    template <bool flat>
    bool LeafCosts(int leaf, const QuadMask* pass, float* sum, bool mayStop) const
    {
        // Local copies: writes through a float pointer could alias the matrix, which would keep the loops scalar.
        const float* mp = _job.movementMatrix.m;
        const float m0 = mp[0], m1 = mp[1], m2 = mp[2], m4 = mp[4], m5 = mp[5], m6 = mp[6];
        const float m8 = mp[8], m9 = mp[9], m10 = mp[10], m12 = mp[12], m13 = mp[13], m14 = mp[14];
        const float pw = _job.positionWeight;
        const float fw = _job.forwardWeight;
        const float* data = _entryData + static_cast<std::size_t>(leaf) * _leafFloats;
        const bool stops = mayStop && pw >= 0 && fw >= 0;
        // terms[2j] and terms[2j + 1]: the position and forward terms of point j, per quad.
        Quad terms[2 * maxIndexedPoints][quads];
        Quad partial[quads] = {};
        for (int j = _points - 1; j >= 0; --j)
        {
            constexpr int c = flat ? 2 : 3;
            const float* x = data + static_cast<std::size_t>(j) * c * lanes;
            const float* fx = data + static_cast<std::size_t>(_points + j) * c * lanes;
            const float qx = _q.position[j][0];
            const float qy = _q.position[j][1];
            const float qz = _q.position[j][2];
            const float gx = _q.forward[j][0];
            const float gy = _q.forward[j][1];
            const float gz = _q.forward[j][2];
            for (int h = 0; h < quads; ++h)
            {
                const Quad px = LoadQuad(x + 4 * h);
                const Quad pz = LoadQuad(x + (c - 1) * lanes + 4 * h);
                Quad wx, wy, wz;
                if constexpr (flat)
                {
                    wx = m0 * px + m8 * pz + m12;
                    wy = m1 * px + m9 * pz + m13;
                    wz = m2 * px + m10 * pz + m14;
                }
                else
                {
                    const Quad py = LoadQuad(x + lanes + 4 * h);
                    wx = m0 * px + m4 * py + m8 * pz + m12;
                    wy = m1 * px + m5 * py + m9 * pz + m13;
                    wz = m2 * px + m6 * py + m10 * pz + m14;
                }
                const Quad dx = wx - qx;
                const Quad dy = wy - qy;
                const Quad dz = wz - qz;
                const Quad a = pw * (dx * dx + dy * dy + dz * dz) + 1.0f;
                const Quad fxq = LoadQuad(fx + 4 * h);
                const Quad fzq = LoadQuad(fx + (c - 1) * lanes + 4 * h);
                Quad vx, vy, vz;
                if constexpr (flat)
                {
                    vx = m0 * fxq + m8 * fzq;
                    vy = m1 * fxq + m9 * fzq;
                    vz = m2 * fxq + m10 * fzq;
                }
                else
                {
                    const Quad fyq = LoadQuad(fx + lanes + 4 * h);
                    vx = m0 * fxq + m4 * fyq + m8 * fzq;
                    vy = m1 * fxq + m5 * fyq + m9 * fzq;
                    vz = m2 * fxq + m6 * fyq + m10 * fzq;
                }
                const Quad ex = vx - gx;
                const Quad ey = vy - gy;
                const Quad ez = vz - gz;
                const Quad b = fw * (ex * ex + ey * ey + ez * ez) + 1.0f;
                terms[2 * j][h] = a * a;
                terms[2 * j + 1][h] = b * b;
                partial[h] += terms[2 * j][h] + terms[2 * j + 1][h];
            }
            if (stops)
            {
                const float rest = static_cast<float>(2 * j);
                Quad bound[quads];
                for (int h = 0; h < quads; ++h)
                {
                    bound[h] = (partial[h] + rest) * (1.0f - 1e-5f);
                }
                if (!AnyOpen(bound, pass))
                {
                    return false;
                }
            }
        }
        Quad acc[quads] = {};
        for (int j = 0; j < _points; ++j)
        {
            for (int h = 0; h < quads; ++h)
            {
                acc[h] = acc[h] + terms[2 * j][h];
                acc[h] = acc[h] + terms[2 * j + 1][h];
            }
        }
        for (int h = 0; h < quads; ++h)
        {
            StoreQuad(sum + 4 * h, acc[h]);
        }
        return true;
    }

    const TrajectoryMatchingJob& _job;
    const QueryFrame& _q;
    const TrajectorySearchIndex& _index;
    const int _points;
    const int _slots;
    float* _values;
    std::int32_t* _ids;
    const float* _entryData;
    const std::int32_t* _featureIDs;
    const std::int32_t* _featureState;
    const std::int32_t* _featureFrame;
    const std::int32_t* _frameCounts;
    const std::uint8_t _stateBit;
    const bool _flat;
    const std::size_t _leafFloats;
    const std::size_t _chunkFloats;
    float _ceiling = std::numeric_limits<float>::infinity();
    static constexpr int maxBanned = 64;
    std::int32_t _banned[maxBanned] = {};
    int _bannedCount = -1;
};

bool CanUseIndex(const TrajectoryMatchingJob& job)
{
    const TrajectorySearchIndex& index = job.searchIndex;
    const int n = job.featureIDs.Length();
    const int p = job.trajPoints;
    return index.IsCreated() && index.entryCount == n && index.trajPoints == p && p >= 0 && p <= maxIndexedPoints &&
           job.movementPositionArray.Length() == p && job.movementForwardArray.Length() == p &&
           job.featureState.Length() >= n && job.featureFrame.Length() >= n && job.frameCountForIDs.Length() >= n &&
           index.levelBounds.size() == index.levelNodeCounts.size() &&
           index.levelStates.size() == index.levelNodeCounts.size();
}

} // namespace

//--- The plain search ------------------------------------------------------------------------------------------------

float TrajectoryCost(const TrajectoryMatchingJob& job, int entry)
{
    const Matrix4x4& t = job.movementMatrix;
    const std::int64_t first = static_cast<std::int64_t>(entry) * job.trajPoints;
    float cost = 0;
    for (int j = 0; j < job.movementPositionArray.Length(); ++j)
    {
        const int slot = static_cast<int>(first + j);
        const float dPos =
            (t.MultiplyPoint3x4(job.animPositionArray[slot]) - job.movementPositionArray[j]).sqrMagnitude();
        const float dFwd = (t.MultiplyVector(job.animForwardArray[slot]) - job.movementForwardArray[j]).sqrMagnitude();
        const float a = job.positionWeight * dPos + 1.0f;
        cost += a * a;
        const float b = job.forwardWeight * dFwd + 1.0f;
        cost += b * b;
    }
    return cost;
}

void ReferenceTrajectoryMatching(const TrajectoryMatchingJob& job)
{
    const int slots = SlotCount(job);
    if (slots < 1)
    {
        return;
    }
    for (int s = 0; s < slots; ++s)
    {
        job.candidateValues[s] = maxCost;
    }
    const Matrix4x4& t = job.movementMatrix;
    const int points = job.trajPoints;
    const int requestPoints = job.movementPositionArray.Length();
    for (int i = 0; i < job.featureIDs.Length(); ++i)
    {
        const std::int32_t id = job.featureIDs[i];
        if (job.featureState[i] != job.state)
        {
            continue;
        }
        if (InPlayedStretch(id, job.currentID, job.queryRate))
        {
            continue;
        }
        if (TooFewFramesLeft(job.featureFrame[i], job.queryRate, job.frameCountForIDs[i]))
        {
            continue;
        }
        if (IsBanned(job.bannedIDs, id))
        {
            continue;
        }
        float cost = 0;
        for (int j = 0; j < requestPoints; ++j)
        {
            const std::int64_t at = static_cast<std::int64_t>(i) * points + j;
            const int slot = at <= std::numeric_limits<int>::max() ? static_cast<int>(at) : -1;
            Vector3 position = t.MultiplyPoint3x4(job.animPositionArray[slot]);
            float dPos = (position - job.movementPositionArray[j]).sqrMagnitude();
            Vector3 forward = t.MultiplyVector(job.animForwardArray[slot]);
            float dFwd = (forward - job.movementForwardArray[j]).sqrMagnitude();
            float a = job.positionWeight * dPos + 1.0f;
            cost += a * a;
            float b = job.forwardWeight * dFwd + 1.0f;
            cost += b * b;
        }
        if (cost < job.candidateValues[slots - 1])
        {
            Insert(job.candidateValues.data(), job.candidateIDs.data(), slots, cost, id);
        }
    }
}

void TrajectoryMatchingJob::Execute()
{
    if (!CanUseIndex(*this))
    {
        ReferenceTrajectoryMatching(*this);
        return;
    }
    const int slots = SlotCount(*this);
    if (slots < 1)
    {
        return;
    }
    for (int s = 0; s < slots; ++s)
    {
        candidateValues[s] = maxCost;
    }
    QueryFrame q;
    PrepareQuery(*this, searchIndex, q);
    IndexedSearch(*this, q).Run();
}

//--- The index -------------------------------------------------------------------------------------------------------

TrajectorySearchIndex TrajectorySearchIndex::Build(const NativeArray<Vector3>& positions,
                                                   const NativeArray<Vector3>& forwards,
                                                   const NativeArray<std::int32_t>& states, int trajPoints,
                                                   Allocator allocator)
{
    TrajectorySearchIndex index;
    const int n = states.Length();
    const std::int64_t needed = static_cast<std::int64_t>(n) * std::max(trajPoints, 0);
    if (trajPoints < 0 || positions.Length() < needed || forwards.Length() < needed)
    {
        return index; // not created: the job scans plainly
    }
    index.entryCount = n;
    index.trajPoints = trajPoints;
    const Vector3* pos = positions.data();
    const Vector3* fwd = forwards.data();
    const std::int32_t* st = states.data();
    const std::size_t values = static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(trajPoints, 0));
    bool flat = true;
    for (std::size_t at = 0; at < values && flat; ++at)
    {
        flat = pos[at].y == 0.0f && fwd[at].y == 0.0f;
    }
    index.flatY = flat;
    // The stored coordinates of a vector, in order.
    const int coords = Coords(flat);
    const int stored[3] = {0, flat ? 2 : 1, 2};
    const std::size_t leafFloats = LeafFloats(trajPoints, flat);
    const std::size_t chunkFloats = ChunkFloats(trajPoints, flat);
    const std::size_t boxFloats = static_cast<std::size_t>(2 * coords * lanes);
    const int vectors = VectorCount(trajPoints);
    const int leaves = (n + lanes - 1) / lanes;
    index.entryData = NativeArray<float>(static_cast<int>(leaves * leafFloats), allocator);

    // Level 0: one node per leaf.
    int nodeCount = leaves;
    while (true)
    {
        const int chunks = (nodeCount + lanes - 1) / lanes;
        NativeArray<float> bounds(static_cast<int>(static_cast<std::size_t>(std::max(chunks, 1)) * chunkFloats),
                                  allocator);
        float* b = bounds.data();
        for (int c = 0; c < std::max(chunks, 1); ++c)
        {
            for (int v = 0; v < vectors; ++v)
            {
                float* box = b + static_cast<std::size_t>(c) * chunkFloats + static_cast<std::size_t>(v) * boxFloats;
                std::fill(box, box + coords * lanes, std::numeric_limits<float>::infinity());
                std::fill(box + coords * lanes, box + boxFloats, -std::numeric_limits<float>::infinity());
            }
        }
        index.levelBounds.push_back(bounds);
        index.levelStates.emplace_back(std::max(chunks, 1) * lanes, allocator);
        index.levelNodeCounts.push_back(nodeCount);
        if (nodeCount <= lanes)
        {
            break;
        }
        nodeCount = chunks;
    }

    auto boxOf = [&](int lvl, int node, int v)
    {
        float* b = index.levelBounds[static_cast<std::size_t>(lvl)].data();
        return b + static_cast<std::size_t>(node / lanes) * chunkFloats + static_cast<std::size_t>(v) * boxFloats +
               static_cast<std::size_t>(node % lanes);
    };

    float* entryData = index.entryData.data();
    std::uint8_t* leafStates = index.levelStates[0].data();
    float maxPosition = 0;
    float maxForward = 0;
    for (int i = 0; i < n; ++i)
    {
        const int leaf = i / lanes;
        const int lane = i % lanes;
        leafStates[leaf] |= StateBit(st[i]);
        for (int v = 0; v < vectors; ++v)
        {
            const bool isPoint = v < trajPoints;
            const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(trajPoints) +
                                   static_cast<std::size_t>(isPoint ? v : v - trajPoints);
            const Vector3 value = isPoint ? pos[at] : fwd[at];
            float* lane0 = entryData + static_cast<std::size_t>(leaf) * leafFloats +
                           static_cast<std::size_t>(v) * coords * lanes + static_cast<std::size_t>(lane);
            float* box = boxOf(0, leaf, v);
            const float c[3] = {value.x, value.y, value.z};
            for (int k = 0; k < coords; ++k)
            {
                const float x = c[stored[k]];
                lane0[k * lanes] = x;
                // Bounds cover the finite values only: an entry with a NaN or infinite coordinate never gets a
                // finite cost, so it can never enter and needs no bound.
                if (IsFinite(x))
                {
                    box[k * lanes] = std::min(box[k * lanes], x);
                    box[(coords + k) * lanes] = std::max(box[(coords + k) * lanes], x);
                    float& largest = isPoint ? maxPosition : maxForward;
                    largest = std::max(largest, std::fabs(x));
                }
            }
        }
    }
    index.maxPositionCoordinate = maxPosition;
    index.maxForwardCoordinate = maxForward;

    for (std::size_t lvl = 1; lvl < index.levelNodeCounts.size(); ++lvl)
    {
        const int children = index.levelNodeCounts[lvl - 1];
        const std::uint8_t* childStates = index.levelStates[lvl - 1].data();
        std::uint8_t* nodeStates = index.levelStates[lvl].data();
        for (int child = 0; child < children; ++child)
        {
            const int node = child / lanes;
            nodeStates[node] |= childStates[child];
            for (int v = 0; v < vectors; ++v)
            {
                const float* from = boxOf(static_cast<int>(lvl - 1), child, v);
                float* to = boxOf(static_cast<int>(lvl), node, v);
                for (int k = 0; k < coords; ++k)
                {
                    to[k * lanes] = std::min(to[k * lanes], from[k * lanes]);
                    to[(coords + k) * lanes] = std::max(to[(coords + k) * lanes], from[(coords + k) * lanes]);
                }
            }
        }
    }
    return index;
}

void TrajectorySearchIndex::Dispose() const
{
    entryData.Dispose();
    for (const auto& bounds : levelBounds)
    {
        bounds.Dispose();
    }
    for (const auto& states : levelStates)
    {
        states.Dispose();
    }
}

} // namespace Wistmoor::MotionMatching
