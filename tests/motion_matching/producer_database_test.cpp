// The database the game ships: what the runtime relies on, and what players see of it.
#include "motion_matching/anim_container.h"
#include "motion_matching/csv_handler.h"
#include "platform/animation/animation_clip.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/services/resources.h"
#include "search_fixture.h"
#include "support/test_world.h"

#ifdef WISTMOOR_HAVE_ANIMDATA
#include "clip_writer.h"
#include "database_writer.h"
#include "locomotion.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Wistmoor::MotionMatching;
using namespace Wistmoor::MotionMatching::Testing;
using Wistmoor::TrajectoryPoint;
using Wistmoor::Platform::Matrix4x4;
using Wistmoor::Platform::Quaternion;
using Wistmoor::Platform::Vector3;

namespace
{

// Loaded once for all tests, with the handler's column lists kept beside it.
struct Shipped
{
    // Has to be declared before the database: members are initialised in declaration order, and
    // the database is read through this handler.
    CSVHandler handler;
    std::vector<FeatureVector> database = handler.ReadCSV(4, 10);
};

const Shipped& ShippedFile()
{
    // Read on the first call and shared by the later ones. It is const, so no test can change what
    // another one sees.
    static const Shipped shipped;
    return shipped;
}

// Walks the rows once, comparing each with the one before. Checking a clip's first frame, its last
// frame and every step between them rules out gaps, repeats and clips that are cut short or
// interleaved.
TEST(ShippedDatabase, HoldsWholeClipsOfEveryStateInAscendingFrames)
{
    const auto& db = ShippedFile().database;
    ASSERT_GE(db.size(), 20000u);
    ASSERT_LE(db.size(), 40000u);
    std::set<std::string> seen;
    std::map<int, int> rowsPerState;
    for (std::size_t i = 0; i < db.size(); ++i)
    {
        const FeatureVector& e = db[i];
        ++rowsPerState[e.GetState()];
        // An entry's ID is its row number, so an ID can serve directly as an index into the
        // database.
        ASSERT_EQ(e.GetID(), static_cast<int>(i));
        if (i == 0 || db[i - 1].GetClipName() != e.GetClipName())
        {
            // A clip starts at frame 0, once in the file, and runs through all its frames.
            ASSERT_TRUE(seen.insert(e.GetClipName()).second) << e.GetClipName();
            ASSERT_EQ(e.GetFrame(), 0) << e.GetClipName();
            // Bounds the clip before the next check indexes its last row. A clip of 100 frames
            // that starts at row 300 must hold frame 99 at row 399.
            ASSERT_LE(i + static_cast<std::size_t>(e.GetFrameCountForID()), db.size());
            ASSERT_EQ(db[i + static_cast<std::size_t>(e.GetFrameCountForID()) - 1].GetFrame(),
                      e.GetFrameCountForID() - 1)
                << e.GetClipName();
        }
        else
        {
            ASSERT_EQ(e.GetFrame(), db[i - 1].GetFrame() + 1) << e.GetClipName();
        }
    }
    for (int state = 0; state < 4; ++state)
    {
        // Indexing the map adds a missing state with a count of 0, which then fails this limit.
        EXPECT_GT(rowsPerState[state], 1000) << "state " << state;
    }
    // The loop above has touched states 0 to 3, so a size of 4 means that no row carries any other
    // state.
    EXPECT_EQ(rowsPerState.size(), 4u);
}

// Turns each foot's position from the character's space into the clip's, row by row, and adds up
// how far it travels while it stays low. The longest such sum over both feet and all clips is held
// against one limit.
TEST(ShippedDatabase, FeetStayPlantedWhileTheyCarryTheBody)
{
    // A foot at ankle height is on the ground; along each stretch on the ground it may drift only a few millimetres
    // (the file's rounding), never slide.
    const auto& db = ShippedFile().database;
    float worst = 0;
    std::string worstClip;
    for (int side = 0; side < 2; ++side)
    {
        float slide = 0;
        bool down = false;
        Vector3 last;
        for (std::size_t i = 0; i < db.size(); ++i)
        {
            const FeatureVector& e = db[i];
            // Positions in two different clips have nothing to do with each other, so a stretch on
            // the ground must not run across the boundary.
            const bool clipStart = i == 0 || db[i - 1].GetClipName() != e.GetClipName();
            // Relies on the handler's point list running parallel to the database, one point for
            // each row in the same order.
            const Vector3 forward = ShippedFile().handler.allPoints[i].GetForward();
            // Forward turned a quarter circle on the ground: facing (0, 0, 1) gives (1, 0, 0) as
            // right.
            const Vector3 right(forward.z, 0, -forward.x);
            const Vector3 local = side == 0 ? e.GetPose().GetLeftFootPos() : e.GetPose().GetRightFootPos();
            // The foot's own height is left out here; ground contact is judged from the local
            // position instead, and the slide from x and z alone.
            const Vector3 world = e.GetPose().rootPos + right * local.x + forward * local.z;
            const bool onGround = local.y < 0.0552f;
            if (onGround && down && !clipStart)
            {
                // Adds up the path rather than the distance from the first contact, so a foot that
                // slips forth and back does not cancel itself out.
                slide += std::sqrt((world.x - last.x) * (world.x - last.x) + (world.z - last.z) * (world.z - last.z));
                if (slide > worst)
                {
                    worst = slide;
                    worstClip = e.GetClipName();
                }
            }
            else
            {
                // Reached when the foot is up, when it has just landed and on a clip's first row.
                // Its position is still stored below, so the next row measures from there.
                slide = 0;
            }
            down = onGround;
            last = world;
        }
    }
    // The limit is 2 cm over a whole stretch, and the clip with the worst one is named on failure.
    EXPECT_LT(worst, 0.02f) << worstClip;
}

#ifdef WISTMOOR_HAVE_ANIMDATA
TEST(ShippedDatabase, EveryRowsPathIsItsOwnFutureSeenFromItselfAsTheProducersClipsGiveIt)
{
    // The clips re-derived from the producer: for row f, point k is where the root will be 10 k frames on and how it
    // will face then, both seen from the character at f (x to its right, z ahead).
    const auto& db = ShippedFile().database;
    using namespace Wistmoor::AnimData;
    // The plan is rebuilt from the row count and the default seed alone. If the shipped file were
    // made with another seed, the names or paths below would no longer agree.
    const std::vector<ClipSpec> plan = PlanClips(static_cast<int>(db.size()), defaultSeed);
    std::size_t row = 0;
    float worstPoint = 0;
    float worstForward = 0;
    for (const ClipSpec& planned : plan)
    {
        const GeneratedClip clip = GenerateClip(planned);
        for (int f = 0; f < planned.frames; ++f, ++row)
        {
            ASSERT_LT(row, db.size());
            ASSERT_EQ(db[row].GetClipName(), planned.name);
            const Pose& at = clip.Frame(f);
            const auto& points = db[row].GetTrajectory().GetTrajectoryPoints();
            for (int k = 0; k < 4; ++k)
            {
                // Point 0 is the row itself, so it is expected at the origin facing (0, 0, 1);
                // point 3 lies 30 frames ahead.
                const int s = f + 10 * k;
                Vector3 point;
                Vector3 forward;
                // Past the clip's end both expected vectors keep their default value. In a clip of
                // 100 frames, row 75 has a point 2 at frame 95, but its point 3 would be frame
                // 105.
                if (s < planned.frames)
                {
                    const Pose& later = clip.Frame(s);
                    const double c = std::cos(at.heading);
                    const double n = std::sin(at.heading);
                    const Vector3 d = later.root - at.root;
                    // Undoes the character's heading. At a heading of 90 degrees c is 0 and n is
                    // 1, so a step of (1, 0, 0) in the clip becomes (0, 0, 1), straight ahead.
                    point = Vector3(static_cast<float>(d.x * c - d.z * n), 0, static_cast<float>(d.x * n + d.z * c));
                    forward = Vector3(static_cast<float>(std::sin(later.heading - at.heading)), 0,
                                      static_cast<float>(std::cos(later.heading - at.heading)));
                }
                const TrajectoryPoint& loaded = points[static_cast<std::size_t>(k)];
                // Only the largest errors are kept and checked once at the end, which reports the
                // worst case instead of failing row by row.
                worstPoint = std::max(worstPoint, Vector3::Distance(loaded.GetPoint(), point));
                worstForward = std::max(worstForward, Vector3::Distance(loaded.GetForward(), forward));
            }
        }
    }
    // The plan must use up the file exactly; rows left over would otherwise go unchecked.
    EXPECT_EQ(row, db.size());
    // The file keeps 4 decimals: a tenth of a millimetre per coordinate, turned by a heading rounded as finely.
    EXPECT_LT(worstPoint, 0.001f);
    EXPECT_LT(worstForward, 0.0005f);
}
#endif

// Sends 400 random queries through both searches and demands identical results, so the index may
// only make the search faster and never change its outcome.
TEST(ShippedDatabase, TheIndexedSearchMatchesThePlainOneOnIt)
{
    const auto& entries = ShippedFile().database;
    SearchDatabase db;
    db.points = 4;
    for (const FeatureVector& e : entries)
    {
        std::vector<Vector3> p;
        std::vector<Vector3> f;
        for (const auto& point : e.GetTrajectory().GetTrajectoryPoints())
        {
            p.push_back(point.GetPoint());
            f.push_back(point.GetForward());
        }
        db.Add(e.GetState(), e.GetFrame(), e.GetFrameCountForID(), p, f);
    }
    // Built only after the last entry is added, because it copies the vectors and builds the index
    // in its constructor.
    NativeDatabase native(db);
    // The fixed seed repeats the same queries from run to run, so a failing query number can be
    // found again.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int query = 0; query < 400; ++query)
    {
        // The request of a character somewhere in the level, shaped like a nearby entry's future path.
        const int near = static_cast<int>(unit(rng) * static_cast<float>(entries.size() - 1));
        SearchQuery q;
        q.matrix = Matrix4x4::TRS(Vector3((unit(rng) - 0.5f) * 200, 0, (unit(rng) - 0.5f) * 200),
                                  Quaternion::Euler(0, unit(rng) * 360, 0), Vector3::one());
        q.state = entries[static_cast<std::size_t>(near)].GetState();
        // Shifts the current entry by -10 to 9 rows. Near either end of the database this can be
        // an ID that does not exist, and both searches have to treat it alike.
        q.currentID = near + static_cast<int>(unit(rng) * 20) - 10;
        for (int k = 0; k < 4; ++k)
        {
            const TrajectoryPoint& t = entries[static_cast<std::size_t>(near)]
                                           .GetTrajectory()
                                           .GetTrajectoryPoints()[static_cast<std::size_t>(k)];
            const Vector3 jitter((unit(rng) - 0.5f) * 0.2f, 0, (unit(rng) - 0.5f) * 0.2f);
            // The entry's path is carried into the level and then moved by up to 0.1 along x and
            // z, so the best match is close but seldom exact.
            q.positions.push_back(q.matrix.MultiplyPoint3x4(t.GetPoint()) + jitter);
            q.forwards.push_back(q.matrix.MultiplyVector(t.GetForward()));
        }
        for (int b = 0; b < 10; ++b)
        {
            // The banned IDs lie within about 100 rows of the entry, where good matches are
            // likely. They may repeat or fall outside the database.
            q.banned.push_back(near + static_cast<int>(unit(rng) * 200) - 100);
        }
        const SearchResult plain = RunSearch(native, q, false);
        const SearchResult indexed = RunSearch(native, q, true);
        ASSERT_EQ(plain.ids, indexed.ids) << "query " << query;
        // Compares the bytes, so even a difference in the last bit of a cost fails; a tolerance
        // would hide sums taken in another order.
        ASSERT_EQ(0, std::memcmp(plain.values.data(), indexed.values.data(), plain.values.size() * sizeof(float)))
            << "query " << query;
    }
}

// Takes the clip names and lengths from the database in file order and follows them through the
// container, the controller's states and the loaded clips. A clip missing from any of these could
// be chosen by the search without being playable.
TEST(ShippedDatabase, EveryClipIsAnAssetTheContainerListsAndTheControllerPlays)
{
    const auto& db = ShippedFile().database;
    std::vector<std::string> clips;
    std::vector<int> frames;
    for (std::size_t i = 0; i < db.size(); ++i)
    {
        if (i == 0 || db[i - 1].GetClipName() != db[i].GetClipName())
        {
            clips.push_back(db[i].GetClipName());
            frames.push_back(db[i].GetFrameCountForID());
        }
    }
    Wistmoor::Testing::TestWorld world({.loadGameAssets = true});
    auto* container = world.assets().Find<AnimContainer>("PlayerAnimations");
    ASSERT_NE(container, nullptr);
    // Compares the order as well as the names, so the container has to list the clips as the file
    // does.
    EXPECT_EQ(container->animationClips, clips);
    auto* controller = world.assets().Find<Wistmoor::Platform::AnimatorController>("PlayerAnimator");
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->layers.size(), 3u);
    ASSERT_EQ(controller->layers[0].states.size(), clips.size());
    const int hooked = controller->layers[1].FindState("MotionMatching");
    // Checked before the cast below, which would turn a negative index into a huge one.
    ASSERT_GE(hooked, 0);
    const auto& hooks = controller->layers[1].states[static_cast<std::size_t>(hooked)].hooks;
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0].type->name, "AnimationStateHandler");
    auto* animation = world.engine().GetSystem<Wistmoor::Platform::AnimationSystem>();
    ASSERT_NE(animation, nullptr);
    // Takes every 17th clip as a sample for the closer look at length and curves.
    for (std::size_t c = 0; c < clips.size(); c += 17)
    {
        SCOPED_TRACE(clips[c]);
        const auto& state =
            controller->layers[0].states[static_cast<std::size_t>(controller->layers[0].FindState(clips[c]))];
        Wistmoor::Platform::AnimationClip* clip = animation->FindClip(state.clip);
        ASSERT_NE(clip, nullptr);
        // The length counts the steps between frames: 101 frames at 50 a second last 2 s. The
        // tolerance is below one frame's 0.02 s, so a clip that is one frame off fails.
        EXPECT_NEAR(clip->length, (frames[c] - 1) / 50.0f, 0.006f);
        EXPECT_EQ(clip->curves.size(), 19u);
    }
    // The push plays on its own layer; its clip's event is the moment the push reaches what it pushes.
    const int push = controller->layers[2].FindState("Push");
    ASSERT_GE(push, 0);
    Wistmoor::Platform::AnimationClip* pushClip =
        animation->FindClip(controller->layers[2].states[static_cast<std::size_t>(push)].clip);
    ASSERT_NE(pushClip, nullptr);
    ASSERT_EQ(pushClip->events.size(), 1u);
    EXPECT_EQ(pushClip->events[0].function, "AttackTriggerAnimation");
    EXPECT_EQ(world.CountLog(Wistmoor::Platform::LogType::Error, "player"), 0);
}

// Looks up each expected parameter by name and compares its type. Further parameters in the
// controller do not matter to this part; the text comparison at the end is what pins the whole
// asset.
TEST(ShippedDatabase, ThePlayerControllerDeclaresEveryParameterTheMovementSets)
{
    Wistmoor::Testing::TestWorld world({.loadGameAssets = true});
    auto* controller = world.assets().Find<Wistmoor::Platform::AnimatorController>("PlayerAnimator");
    ASSERT_NE(controller, nullptr);
    using Type = Wistmoor::Platform::AnimatorParameterType;
    const std::pair<const char*, Type> expected[] = {{"Speed", Type::Float},          {"Jump", Type::Trigger},
                                                     {"Land", Type::Trigger},         {"Attack", Type::Trigger},
                                                     {"EnemyAttack0", Type::Trigger}, {"BigAttack", Type::Trigger}};
    for (const auto& parameter : expected)
    {
        SCOPED_TRACE(parameter.first);
        const auto found = std::find_if(controller->parameters.begin(), controller->parameters.end(),
                                        [&](const auto& p) { return p.name == parameter.first; });
        // Ends the test when the name is missing, since the iterator is dereferenced next.
        ASSERT_NE(found, controller->parameters.end());
        EXPECT_EQ(found->type, parameter.second);
    }
#ifdef WISTMOOR_HAVE_ANIMDATA
    // The asset is the producer's output for the shipped database, so regenerating it changes nothing.
    const std::optional<std::string> asset =
        Wistmoor::Platform::Resources::LoadText("assets/player/PlayerAnimator.json");
    ASSERT_TRUE(asset.has_value());
    const auto rows = static_cast<int>(ShippedFile().database.size());
    // A comparison of the full text, so a change to the producer's output or formatting requires
    // the asset to be written anew.
    EXPECT_EQ(*asset,
              Wistmoor::AnimData::ControllerJson(Wistmoor::AnimData::PlanClips(rows, Wistmoor::AnimData::defaultSeed)));
#endif
}

} // namespace
