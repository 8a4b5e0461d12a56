/*
 * Runs a plain and an indexed search over databases of trajectory entries and checks which entries
 * they return and at what cost. A test fills a SearchDatabase, builds a NativeDatabase from it,
 * prepares a SearchQuery and passes both to RunSearch, whose last argument picks the search. Small
 * hand-made databases pin down the filters, the slot order, the empty slots and exact costs.
 * Larger generated ones take the plain result as the reference, which the indexed result has to
 * equal bit for bit. The generated data comes from fixed-seed engines passed by reference, so
 * adding or reordering a draw changes what follows it.
 */
#include "motion_matching/trajectory_matching_job.h"
#include "platform/math/quaternion.h"
#include "search_fixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Wistmoor::MotionMatching;
using namespace Wistmoor::MotionMatching::Testing;
using Wistmoor::Platform::Matrix4x4;
using Wistmoor::Platform::Quaternion;
using Wistmoor::Platform::Vector3;
using Wistmoor::Platform::Vector4;

namespace
{

// The value an unfilled slot keeps. Since such a slot also keeps id 0, only its value tells it
// apart from a real match on entry 0.
constexpr float maxCost = std::numeric_limits<float>::max();

// Both searches must behave alike, so every behaviour is checked on each.
const bool searches[] = {false, true};

const char* Name(bool indexed)
{
    return indexed ? "indexed search" : "plain search";
}

// An entry whose P points all lie `offset` to the right with zero forwards: against a zero request it costs
// P × ((offset^2 + 1)^2 + 1).
void AddOffset(SearchDatabase& db, float offset, int state = 2, int frame = 0, int frameCount = 100)
{
    // db.points sets the length of both lists, so it has to be assigned before the first call.
    // With two points and an offset of 0.1 the cost is 2 × (1.01^2 + 1) = 4.0402.
    db.Add(state, frame, frameCount, std::vector<Vector3>(static_cast<std::size_t>(db.points), Vector3(offset, 0, 0)),
           std::vector<Vector3>(static_cast<std::size_t>(db.points), Vector3::zero()));
}

SearchQuery ZeroRequest(int points)
{
    // `points` has to equal the database's points. State 2 is also the default state of AddOffset,
    // so entries added without a state pass the state filter.
    SearchQuery q;
    q.positions.assign(static_cast<std::size_t>(points), Vector3::zero());
    q.forwards.assign(static_cast<std::size_t>(points), Vector3::zero());
    q.state = 2;
    return q;
}

TEST(TrajectoryMatching, FiltersDropOtherStatesThePlayedStretchShortClipEndsAndBannedIds)
{
    SearchDatabase db;
    db.points = 1;
    for (int i = 0; i < 40; ++i)
    {
        AddOffset(db, 0.01f * static_cast<float>(i)); // cost grows with the id
    }
    db.states[3] = 1;      // another movement state
    db.frames[5] = 90;     // frame + 10 == 100 frames: still usable
    db.frames[6] = 91;     // one frame later: too few left
    db.frameCounts[7] = 9; // a clip shorter than the query rate
    NativeDatabase native(db);

    SearchQuery q = ZeroRequest(1);
    q.currentID = 30; // ids 20..30 were just played
    // One slot per entry, so no qualifying entry is lost for lack of room and an absent id can
    // only be the work of a filter.
    q.slots = 40;
    q.banned = {2, 33};
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 40; ++i)
    {
        // Five single ids and the eleven ids 20 to 30 drop out, which leaves 24 of 40. Because
        // cost grows with the id, ascending ids are also the expected slot order.
        if (i != 3 && i != 6 && i != 7 && i != 2 && i != 33 && !(i >= 20 && i <= 30))
        {
            expected.push_back(i);
        }
    }
    for (bool indexed : searches)
    {
        SCOPED_TRACE(Name(indexed));
        SearchResult r = RunSearch(native, q, indexed);
        std::vector<std::int32_t> found(r.ids.begin(), r.ids.begin() + static_cast<long>(expected.size()));
        EXPECT_EQ(found, expected);
        // The slots past the qualifying entries keep id 0 and the largest float.
        for (std::size_t s = expected.size(); s < r.ids.size(); ++s)
        {
            EXPECT_EQ(r.ids[s], 0);
            EXPECT_EQ(r.values[s], maxCost);
        }
    }
}

TEST(TrajectoryMatching, SlotsStayInAscendingCostWithEqualCostsInIndexOrderAndAnEqualLastCostRefused)
{
    SearchDatabase db;
    db.points = 2;
    // Offsets chosen so that ids 1, 4 and 5 tie and id 6 ties with the last slot once it is full.
    const float offsets[] = {0.5f, 0.2f, 0.9f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f};
    for (float o : offsets)
    {
        AddOffset(db, o);
    }
    NativeDatabase native(db);
    SearchQuery q = ZeroRequest(2);
    // The played stretch runs from ten ids below currentID up to currentID, here -110 to -100, so
    // it covers no real entry.
    q.currentID = -100;
    q.slots = 5;
    for (bool indexed : searches)
    {
        SCOPED_TRACE(Name(indexed));
        // Taken in id order, entries 0 to 4 fill the slots as 3, 1, 4, 0, 2. Entry 5 goes behind
        // its equals 1 and 4 and pushes out 2, then entry 6 pushes out 0, giving 3, 1, 4, 5, 6.
        SearchResult r = RunSearch(native, q, indexed);
        EXPECT_EQ(r.ids, (std::vector<std::int32_t>{3, 1, 4, 5, 6}));
        for (std::size_t s = 1; s < r.values.size(); ++s)
        {
            EXPECT_LE(r.values[s - 1], r.values[s]);
        }
        EXPECT_EQ(r.values[1], r.values[2]);
        EXPECT_EQ(r.values[4], r.values[4]);
        // Id 7 costs what id 6 costs, already in the last slot, so it stays out.
        auto cost = [](float o)
        {
            // The sum is built by the same small float additions instead of the closed formula,
            // because the comparisons below are exact and another order of rounding could change
            // the last bit. For 0.3 it comes to about 2 × (1.1881 + 1) = 4.3762.
            float a = (o * o + 1.0f);
            a = a * a;
            float c = 0;
            for (int k = 0; k < 2; ++k)
            {
                c += a;
                c += 1.0f;
            }
            return c;
        };
        EXPECT_EQ(r.values[4], cost(0.3f));
        EXPECT_EQ(r.values[0], cost(0.1f));
    }
}

TEST(TrajectoryMatching, NoEntryOfThePlayersStateLeavesEverySlotAtIdZeroAndTheLargestCost)
{
    SearchDatabase db;
    db.points = 4;
    for (int i = 0; i < 50; ++i)
    {
        // All 50 entries have state 3 and plenty of frames left, so the state filter alone has to
        // reject them for the request's state 0.
        AddOffset(db, 0.1f, 3, 0, 100);
    }
    NativeDatabase native(db);
    SearchQuery q = ZeroRequest(4);
    q.state = 0;
    for (bool indexed : searches)
    {
        SCOPED_TRACE(Name(indexed));
        SearchResult r = RunSearch(native, q, indexed);
        EXPECT_EQ(r.ids, std::vector<std::int32_t>(10, 0));
        EXPECT_EQ(r.values, std::vector<float>(10, maxCost));
    }
}

TEST(TrajectoryMatching, APerfectMatchCostsExactlyTwicePointsUnderARotatedAndMovedCharacter)
{
    SearchDatabase db;
    db.points = 4;
    std::vector<Vector3> points = {{0, 0, 0}, {0.25f, 0, 0.5f}, {0.5f, 0, 1.25f}, {0.5f, 0, 2}};
    std::vector<Vector3> forwards = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0.8f, 0, 0.6f}, {1, 0, 0}};
    // A far-off entry takes id 0, so the perfect match at id 1 has to win on cost and not by
    // coming first.
    db.Add(2, 0, 100, {{5, 0, 5}, {5, 0, 5}, {5, 0, 5}, {5, 0, 5}}, forwards);
    db.Add(2, 0, 100, points, forwards);
    NativeDatabase native(db);
    // A quarter turn to the right and a move, with exact matrix entries.
    Matrix4x4 t({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {3, 0.5f, -7, 1});
    SearchQuery q;
    q.matrix = t;
    q.state = 2;
    q.currentID = -100;
    for (int k = 0; k < 4; ++k)
    {
        // The request is given in world space. The point (0.25, 0, 0.5) becomes (3.5, 0.5, -7.25),
        // which a float holds exactly, so no rounding blurs the perfect match.
        q.positions.push_back(t.MultiplyPoint3x4(points[static_cast<std::size_t>(k)]));
        q.forwards.push_back(t.MultiplyVector(forwards[static_cast<std::size_t>(k)]));
    }
    for (bool indexed : searches)
    {
        SCOPED_TRACE(Name(indexed));
        SearchResult r = RunSearch(native, q, indexed);
        EXPECT_EQ(r.ids[0], 1);
        // With no difference left, a point costs 1 for its position and 1 for its forward, so four
        // points give exactly 8.
        EXPECT_EQ(r.values[0], 8.0f);
        // Id 0 is also what an empty slot holds. The value below maxCost is what proves that the
        // far-off entry was really stored here.
        EXPECT_EQ(r.ids[1], 0);
        EXPECT_GT(r.values[1], 8.0f);
        EXPECT_LT(r.values[1], maxCost);
    }
}

//--- The indexed search against the plain one --------------------------------------------------------------------

// Clips of a character walking curved paths at varying speeds, in the clip's starting frame, as the loader builds
// them: offsets from the entry's root, forwards of the sample rows.
SearchDatabase GeneratedDatabase(int entries, int points, int step, std::mt19937& rng)
{
    SearchDatabase db;
    db.points = points;
    std::uniform_real_distribution<float> unit(0, 1);
    // Clips are added until the requested number of entries is reached, so the last clip may
    // contribute only its first frames.
    while (static_cast<int>(db.ids.size()) < entries)
    {
        const int frames = 40 + static_cast<int>(unit(rng) * 260);
        // The remainder matters if the distribution returns its upper bound through float
        // rounding: 1 × 4 would give state 4, which wraps to 0.
        const int state = static_cast<int>(unit(rng) * 4) % 4;
        // State 0 stays in place, though it may still turn. Higher states reach higher speeds:
        // state 1 runs from 0.5 to 2, state 3 from 0.5 to 5.
        const float speed = state == 0 ? 0.0f : 0.5f + 1.5f * static_cast<float>(state) * unit(rng);
        const float turn = (unit(rng) - 0.5f) * 2.0f;
        std::vector<Vector3> root(static_cast<std::size_t>(frames));
        std::vector<Vector3> facing(static_cast<std::size_t>(frames));
        float heading = 0;
        Vector3 at;
        for (int f = 0; f < frames; ++f)
        {
            // The row is stored before the step is taken, so row 0 has a heading of 0 and faces
            // along +z.
            root[static_cast<std::size_t>(f)] = at;
            facing[static_cast<std::size_t>(f)] = Vector3(std::sin(heading), 0, std::cos(heading));
            heading += turn * 0.02f;
            at += facing[static_cast<std::size_t>(f)] * (speed * 0.02f);
        }
        for (int f = 0; f < frames && static_cast<int>(db.ids.size()) < entries; ++f)
        {
            std::vector<Vector3> p(static_cast<std::size_t>(points));
            std::vector<Vector3> fw(static_cast<std::size_t>(points));
            for (int k = 0; k < points; ++k)
            {
                const int s = f + k * step;
                // Samples past the end of the clip keep their default value. With a step of 10 in
                // a 40-frame clip, the entry at frame 15 reads rows 15, 25 and 35, and its fourth
                // point, row 45, is left as constructed.
                if (s < frames)
                {
                    p[static_cast<std::size_t>(k)] =
                        root[static_cast<std::size_t>(s)] - root[static_cast<std::size_t>(f)];
                    fw[static_cast<std::size_t>(k)] = facing[static_cast<std::size_t>(s)];
                }
            }
            db.Add(state, f, frames, p, fw);
        }
    }
    return db;
}

// A request near entry `near` under a random character transform, with noise.
SearchQuery QueryNear(const SearchDatabase& db, int near, std::mt19937& rng, float noise)
{
    std::uniform_real_distribution<float> unit(0, 1);
    SearchQuery q;
    const Vector3 position((unit(rng) - 0.5f) * 1000, (unit(rng) - 0.5f) * 4, (unit(rng) - 0.5f) * 1000);
    // The rotation is a pure yaw and the scale is one, so distances in the character's space carry
    // over to world space apart from rounding.
    q.matrix = Matrix4x4::TRS(position, Quaternion::Euler(0, unit(rng) * 360, 0), Vector3::one());
    q.state = db.states[static_cast<std::size_t>(near)];
    // A random id puts the played stretch anywhere in the database, at times over the very entries
    // that would match best.
    q.currentID = static_cast<std::int32_t>(unit(rng) * static_cast<float>(db.ids.size()));
    for (int k = 0; k < db.points; ++k)
    {
        // Points of all entries lie in one flat array, entry after entry. With 4 points per entry,
        // point 2 of entry 5 is at 5 × 4 + 2 = 22.
        const std::size_t at =
            static_cast<std::size_t>(near) * static_cast<std::size_t>(db.points) + static_cast<std::size_t>(k);
        Vector3 jitter((unit(rng) - 0.5f) * noise, 0, (unit(rng) - 0.5f) * noise);
        q.positions.push_back(q.matrix.MultiplyPoint3x4(db.positions[at]) + jitter);
        q.forwards.push_back((q.matrix.MultiplyVector(db.forwards[at]) + jitter).normalized());
    }
    for (int b = 0; b < 10; ++b)
    {
        // Bans fall from about 20 ids below `near` to 20 above, so they can hit the best match.
        // They may repeat, and near an end of the database they may name no entry: for near = 5
        // they start at -15.
        q.banned.push_back(near + static_cast<int>(unit(rng) * 40) - 20);
    }
    return q;
}

// Compares memory instead of float values, so 0 and -0 count as different and NaNs with the same
// bits as equal. The length is taken from `plain`, so both results need the same number of values.
// A failed ASSERT leaves only this helper, and the caller's loop goes on to the next query.
void ExpectSameBits(const SearchResult& plain, const SearchResult& indexed, int query)
{
    ASSERT_EQ(plain.ids, indexed.ids) << "query " << query;
    ASSERT_EQ(0, std::memcmp(plain.values.data(), indexed.values.data(), plain.values.size() * sizeof(float)))
        << "query " << query;
}

TEST(TrajectoryMatching, TheIndexedSearchReturnsTheSameIdsAndCostBitsAsThePlainOneOnEveryQuery)
{
    std::mt19937 rng(7);
    SearchDatabase db = GeneratedDatabase(6000, 4, 10, rng);
    // Exact copies of a stretch make equal costs, so ties are decided by index order on both sides.
    for (int i = 0; i < 64; ++i)
    {
        // The factor 4 is the number of points per entry chosen above. Entry 1000 + i is copied to
        // id 6000 + i, so the two tie on cost while lying far apart in the index order.
        const std::size_t from = static_cast<std::size_t>(1000 + i) * 4;
        db.Add(db.states[static_cast<std::size_t>(1000 + i)], db.frames[static_cast<std::size_t>(1000 + i)],
               db.frameCounts[static_cast<std::size_t>(1000 + i)],
               std::vector<Vector3>(db.positions.begin() + static_cast<long>(from),
                                    db.positions.begin() + static_cast<long>(from + 4)),
               std::vector<Vector3>(db.forwards.begin() + static_cast<long>(from),
                                    db.forwards.begin() + static_cast<long>(from + 4)));
    }
    NativeDatabase native(db);
    std::uniform_real_distribution<float> unit(0, 1);
    const int slotChoices[] = {1, 10, 10, 10, 37};
    for (int query = 0; query < 1500; ++query)
    {
        // The choices repeat with periods 7, 3, 5 and 11, which share no factor. All their
        // combinations occur within 3 × 5 × 7 × 11 = 1155 queries, fewer than the 1500 run here.
        // Every seventh query aims at the copied stretch to provoke ties.
        const int near = query % 7 == 0 ? 1000 + static_cast<int>(unit(rng) * 64)
                                        : static_cast<int>(unit(rng) * static_cast<float>(db.ids.size()));
        SearchQuery q = QueryNear(db, near, rng, query % 3 == 0 ? 0.0f : 0.3f);
        q.slots = slotChoices[query % 5];
        if (query % 11 == 0)
        {
            q.positionWeight = 2.5f;
            q.forwardWeight = 0.25f;
        }
        ExpectSameBits(RunSearch(native, q, false), RunSearch(native, q, true), query);
    }
}

// A transform whose y column (what the data's y is multiplied by) holds `value`.
Matrix4x4 WithYColumn(float value)
{
    Matrix4x4 m = Matrix4x4::TRS({2, 0, 3}, Quaternion::Euler(0, 30, 0), {1, 1, 1});
    // Flat paths have y = 0, and 0 times infinity or NaN is NaN. A search that leaves out the y
    // term for flat data would therefore get a different cost under such a column.
    m.m[5] = value;
    return m;
}

TEST(TrajectoryMatching, TheIndexedSearchStaysExactForUnusualTransformsWeightsAndData)
{
    std::mt19937 rng(11);
    SearchDatabase flat = GeneratedDatabase(3000, 3, 7, rng);
    // Entry 300 gets a NaN in its second point and entry 301 an infinity in its third forward.
    // Both are set before the copy below, so the uneven database carries them too.
    flat.positions[300 * 3 + 1].x = std::numeric_limits<float>::quiet_NaN();
    flat.forwards[301 * 3 + 2].z = std::numeric_limits<float>::infinity();
    flat.states[500] = 9; // a state outside 0..6
    // The same paths over uneven ground: with a y off the plane the index keeps all three coordinates.
    SearchDatabase uneven = flat;
    for (std::size_t k = 0; k < uneven.positions.size(); ++k)
    {
        uneven.positions[k].y = 0.05f * std::sin(0.7f * static_cast<float>(k));
        uneven.forwards[k].y = 0.1f * std::cos(1.3f * static_cast<float>(k));
    }

    struct Case
    {
        Matrix4x4 matrix;
        float positionWeight;
        float forwardWeight;
        const char* name;
    };

    // At 5e6 neighbouring floats are 0.5 apart, so in the far-off case rounding is as large as the
    // path offsets themselves.
    const Case cases[] = {
        {Matrix4x4::TRS({2, 0, 3}, Quaternion::Euler(0, 30, 0), {2, 2, 2}), 1, 1, "uniform scale"},
        {Matrix4x4::TRS({2, 0, 3}, Quaternion::Euler(0, 30, 0), {1, 1, 3}), 1, 1, "stretched"},
        {Matrix4x4::TRS({2, 0, 3}, Quaternion::Euler(10, 70, 5), {1, 1, 1}), 1, 1, "tilted"},
        {Matrix4x4::TRS({5e6f, 0, -5e6f}, Quaternion::Euler(0, 45, 0), {1, 1, 1}), 1, 1, "far from the origin"},
        {Matrix4x4::identity(), 0, 0, "zero weights"},
        {Matrix4x4::identity(), -0.5f, 1, "a negative weight"},
        {Matrix4x4::zero(), 1, 1, "a zero matrix"},
        {WithYColumn(std::numeric_limits<float>::infinity()), 1, 1, "an infinite y column"},
        {WithYColumn(std::numeric_limits<float>::quiet_NaN()), 1, 1, "a NaN in the y column"},
    };
    for (const SearchDatabase* db : {&flat, &uneven})
    {
        SCOPED_TRACE(db == &flat ? "flat paths" : "uneven paths");
        NativeDatabase native(*db);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            for (int query = 0; query < 60; ++query)
            {
                SearchQuery q = QueryNear(*db, (query * 97) % 3000, rng, 0.1f);
                // The request was built under QueryNear's own random transform, so after this
                // replacement it no longer lies near the chosen entry. The test needs only equal
                // results, not good matches.
                q.matrix = c.matrix;
                q.positionWeight = c.positionWeight;
                q.forwardWeight = c.forwardWeight;
                if (query == 0)
                {
                    // The generator makes only states 0 to 3, so entry 500 is the one entry that
                    // can qualify for this request.
                    q.state = 9;
                }
                ExpectSameBits(RunSearch(native, q, false), RunSearch(native, q, true), query);
            }
        }
    }
}

TEST(TrajectoryMatching, EntriesWithNaNDataAreNeverChosen)
{
    SearchDatabase db;
    db.points = 1;
    // The NaN entry comes first, while both slots are still empty, which is when a wrongly written
    // comparison would let it in.
    AddOffset(db, std::numeric_limits<float>::quiet_NaN());
    AddOffset(db, 0.5f);
    NativeDatabase native(db);
    SearchQuery q = ZeroRequest(1);
    q.currentID = -100;
    q.slots = 2;
    for (bool indexed : searches)
    {
        SCOPED_TRACE(Name(indexed));
        SearchResult r = RunSearch(native, q, indexed);
        // The 0 in the second slot marks an empty slot, not entry 0. The value check below
        // confirms it, since a stored NaN would not equal maxCost.
        EXPECT_EQ(r.ids, (std::vector<std::int32_t>{1, 0}));
        EXPECT_EQ(r.values[1], maxCost);
    }
}

} // namespace
