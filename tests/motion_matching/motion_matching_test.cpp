#include "motion_matching_fixture.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Wistmoor::MotionMatching;
using namespace Wistmoor::MotionMatching::Testing;
using Wistmoor::Platform::LogType;
using Wistmoor::Platform::NativeAllocations;

namespace
{

// Clip "A" of 30 standing idle rows. Every entry's trajectory is the same, so the trajectory stage ranks the usable
// entries in id order, and the pose stage picks the candidate whose seed is nearest the query's. Row 10 looks like
// row 20 and the last row like row 4, which makes the query row visible in the choice.
std::string ThirtyRows()
{
    return FeatureFile(StandingClip("A", 30, 0, {{10, 20.0f}, {29, 4.0f}}));
}

int ErrorCount(const MotionMatchingWorld& f)
{
    return f.w.CountLog(LogType::Error, "");
}

TEST(MotionMatchingRuntime, TheFirstStepSearchesWithEntryQueryRateAsTheQueryAndCrossFadesToTheChoice)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str());
    ASSERT_NE(f.mm, nullptr);
    ASSERT_EQ(f.mm->GetFeatureVectors().size(), 30u);
    EXPECT_FALSE(f.mm->IsSearching()) << "the arrays wait for the first frame";

    f.w.StepFrames(1);
    // Candidates are 11..20 (0..10 were "just played"); the query, entry 10, looks exactly like entry 20.
    EXPECT_EQ(f.mm->_currentID, 20);
    EXPECT_EQ(f.animator->GetCurrentStateName(0), "A");
    EXPECT_FLOAT_EQ(f.animator->GetCurrentStateTime(0), 20 / 50.0f);
    ASSERT_EQ(f.w.TraceOf("motion").size(), 1u);
    EXPECT_EQ(f.w.TraceOf("motion")[0].members, (Wistmoor::Platform::Json{{"clip", "A"}, {"frame", 20}}));
    EXPECT_EQ(ErrorCount(f), 0);
}

TEST(MotionMatchingRuntime, SearchesComeEveryQueryRateStepsAndAQueryPastTheLastRowReadsTheLastRow)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str());
    f.w.StepFrames(10);
    EXPECT_EQ(f.TracedFrames(), std::vector<int>({20}));
    f.w.StepFrames(1);
    // 20 + 10 lies past the 30 rows: the query is row 29, which looks like row 4.
    EXPECT_EQ(f.TracedFrames(), std::vector<int>({20, 4}));
    EXPECT_EQ(f.mm->_currentID, 4);
    f.w.StepFrames(20);
    // Query 14 among 0..3 and 15..19 (4 and 20 banned, 4..14 just played, 21.. too near the clip end) picks 15; then
    // query 25 among 0..3 and 5..10 picks 10, whose seed 20 is the nearest.
    EXPECT_EQ(f.TracedFrames(), std::vector<int>({20, 4, 15, 10}));
    EXPECT_EQ(f.Banned(), std::vector<int>({20, 4, 15, 10}));
    EXPECT_EQ(ErrorCount(f), 0);
}

TEST(MotionMatchingRuntime, TrajectorySettingsChangedAfterTheArraysAreBuiltDoNotReshapeTheRequest)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str());
    f.w.StepFrames(10);
    // The arrays hold one point per entry; a request of four would be read past their end.
    f.mm->pointsPerTrajectory = 4;
    f.mm->framesBetweenTrajectoryPoints = 3;
    f.w.StepFrames(1);
    EXPECT_EQ(f.TracedFrames(), std::vector<int>({20, 4}));
    EXPECT_EQ(ErrorCount(f), 0);
}

TEST(MotionMatchingRuntime, TheCrossFadeLastsQueryRateFramesAndStartsAtTheChosenFrame)
{
    struct Case
    {
        float frameRate;
        int fadeFrames;
        const char* name;
    };

    const Case cases[] = {{50, 10, "50 frames per second: 10 frames"}, {25, 20, "25 frames per second: 20 frames"}};
    const std::string file = ThirtyRows();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionMatchingWorld f(file.c_str(), "\"animationFrameRate\": " + std::to_string(c.frameRate));
        f.w.StepFrames(11); // the second choice, entry 4, cross-fades from the first
        ASSERT_EQ(f.mm->_currentID, 4);
        EXPECT_TRUE(f.animator->IsInTransition(0));
        EXPECT_FLOAT_EQ(f.animator->GetCurrentStateTime(0), 4 / c.frameRate);
        // No further search may start another cross-fade while this one is timed.
        f.mm->SetEnabled(false);
        f.w.StepFrames(c.fadeFrames - 1);
        EXPECT_TRUE(f.animator->IsInTransition(0));
        f.w.StepFrames(1);
        EXPECT_FALSE(f.animator->IsInTransition(0));
    }
}

TEST(MotionMatchingRuntime, ChoicesNamingNoClipOfTheContainerLeaveTheAnimatorAlone)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str(), "", R"(["B"])");
    f.w.StepFrames(21);
    EXPECT_EQ(f.TracedFrames(), std::vector<int>({20, 4, 15}));
    EXPECT_EQ(f.mm->_currentID, 15) << "the playing entry follows the choice";
    EXPECT_EQ(f.mm->_currentClip, "");
    EXPECT_EQ(f.animator->GetCurrentStateName(0), "Start");
    EXPECT_FALSE(f.animator->IsInTransition(0));
    EXPECT_EQ(ErrorCount(f), 0);
}

TEST(MotionMatchingRuntime, EachSearchIsRecordedForTheDebuggerWithItsCostsSplitByFeature)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str());
    f.w.StepFrames(1);
    // Query entry 10 (seed 20) among 11..20: entry 20 matches it exactly.
    const SearchRecord& r = f.mm->LastSearch();
    ASSERT_EQ(r.candidates.size(), 10u);
    EXPECT_EQ(r.chosen, 20);
    EXPECT_FALSE(r.playedOn);
    for (std::size_t c = 0; c < r.candidates.size(); ++c)
    {
        EXPECT_EQ(r.candidates[c].id, static_cast<int>(11 + c));
        EXPECT_EQ(r.candidates[c].trajectoryCost, 2.0f);
    }
    EXPECT_EQ(r.candidates[9].poseTerms, (std::array<float, 7>{1, 1, 1, 1, 1, 1, 1}));
    // Seed 11 against 20: the root velocity has no y, the other vectors differ by 9 in all three.
    EXPECT_EQ(r.candidates[0].poseTerms,
              (std::array<float, 7>{163 * 163, 244 * 244, 244 * 244, 244 * 244, 244 * 244, 244 * 244, 244 * 244}));
    const auto traced = f.w.TraceOf("motionSearch");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].members["chosen"], 20);
    EXPECT_EQ(traced[0].members["candidates"][9]["pose"]["neckPos"], 1.0);
    EXPECT_EQ(traced[0].members["candidates"][0]["frame"], 11);
    EXPECT_FALSE(Wistmoor::Platform::DebugLines::All().empty()) << "the overlay's paths";
    f.mm->SetEnabled(false);
    EXPECT_TRUE(Wistmoor::Platform::DebugLines::All().empty()) << "a disabled component draws nothing";
}

TEST(MotionMatchingRuntime, ThePlayingClipPlaysOnWhileItFitsWithinTheMarginAndHasFramesLeft)
{
    // With two points a row apart, clip A walks off 0.5 m a row from the standing player's request (trajectory
    // cost 4.5625), clip B stands (4, the best there is); seeds are frames. The character is made to play A at
    // `start`; two searches follow. The first search chose B9, which stays banned.
    std::vector<std::string> rows;
    for (std::string row : StandingClip("A", 40, 0))
    {
        // RootPos.z is the sixth field.
        std::size_t z = 0;
        for (int field = 0; field < 5; ++field)
        {
            z = row.find(',', z) + 1;
        }
        rows.push_back(row.replace(z, 1, std::to_string(0.5 * static_cast<double>(rows.size()))));
    }
    for (const std::string& row : StandingClip("B", 40, 0))
    {
        rows.push_back(row);
    }
    const std::string file = FeatureFile(rows);

    struct Case
    {
        const char* margin;
        int start;
        std::vector<std::string> choices;
        bool fading;
        const char* name;
    };

    // clang-format off
    const Case cases[] = {
        {"1",   5,  {"A5", "A15", "A25"}, false, "A lies within the margin: it plays on, with no cross-fade"},
        {"0.5", 5,  {"A5", "B10", "B20"},  false, "B fits better by more than the margin; then B plays on"},
        {"-1",  5,  {"A5", "B10", "B21"},  true,  "below 0 nothing plays on: B21 is the nearest usable seed"},
        {"100", 25, {"A25", "B10", "B20"}, false, "at row 35 A has fewer frames left than a search interval"},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionMatchingWorld f(file.c_str(),
                              std::string(R"("pointsPerTrajectory": 2, "framesBetweenTrajectoryPoints": 1, )") +
                                  "\"continueMargin\": " + c.margin);
        f.w.StepFrames(1);
        f.w.ClearTrace();
        f.mm->UpdateAnimation(c.start, c.start);
        f.w.StepFrames(20);
        std::vector<std::string> choices;
        for (const auto& e : f.w.TraceOf("motion"))
        {
            choices.push_back(e.members["clip"].get<std::string>() + std::to_string(e.members["frame"].get<int>()));
        }
        EXPECT_EQ(choices, c.choices);
        EXPECT_EQ(f.animator->IsInTransition(0), c.fading);
        EXPECT_EQ(ErrorCount(f), 0);
    }
}

TEST(MotionMatchingRuntime, WithNoEntryOfThePlayersMovementStateEntryZeroIsPlayed)
{
    // Every row is a walking one; the player stands.
    const std::string file = FeatureFile(StandingClip("A", 30, 2));
    MotionMatchingWorld f(file.c_str());
    f.w.StepFrames(11);
    EXPECT_EQ(f.TracedFrames(), std::vector<int>({0}));
    EXPECT_EQ(f.mm->_currentID, 0);
    ASSERT_EQ(f.mm->_trajCandidatesRef.size(), 10u);
    for (const FeatureVector* candidate : f.mm->_trajCandidatesRef)
    {
        EXPECT_EQ(candidate->GetID(), 0);
    }
    EXPECT_EQ(f.animator->GetCurrentStateName(0), "A");
    EXPECT_EQ(f.animator->GetCurrentStateTime(0), 0.0f) << "each search plays entry 0 from its frame 0 again";
}

TEST(MotionMatchingRuntime, TheBanRingKeepsTheLastChoicesEachNewOneTakingTheOldestSlot)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str(), "\"banQueueSize\": 3");
    f.w.StepFrames(1);
    // Enabling again starts from an empty ring.
    f.mm->SetEnabled(false);
    f.mm->SetEnabled(true);
    ASSERT_TRUE(f.Banned().empty());
    const int a = 1, b = 2, c = 3, d = 5, e = 6;
    for (int id : {a, b, c})
    {
        f.mm->UpdateAnimation(id, id);
    }
    EXPECT_EQ(f.Banned(), std::vector<int>({a, b, c}));
    f.mm->UpdateAnimation(d, d);
    EXPECT_EQ(f.Banned(), std::vector<int>({d, b, c}));
    f.mm->UpdateAnimation(e, e);
    EXPECT_EQ(f.Banned(), std::vector<int>({d, e, c}));
    EXPECT_EQ(f.mm->_currentID, e);
}

TEST(MotionMatchingRuntime, ABanRingOfNoSlotsBansNothing)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str(), "\"banQueueSize\": 0");
    f.w.StepFrames(31);
    EXPECT_TRUE(f.Banned().empty());
    EXPECT_EQ(f.TracedFrames().size(), 4u);
    EXPECT_EQ(ErrorCount(f), 0);
}

TEST(MotionMatchingRuntime, DisablingFreesTheArraysAndEnablingAgainAllocatesThemAndSearchesAtOnce)
{
    const std::string file = ThirtyRows();
    MotionMatchingWorld f(file.c_str());
    f.w.StepFrames(1);
    EXPECT_TRUE(f.mm->IsSearching());
    EXPECT_GT(NativeAllocations::LiveCount(), f.baseline);

    f.mm->SetEnabled(false);
    EXPECT_FALSE(f.mm->IsSearching());
    EXPECT_EQ(NativeAllocations::LiveCount(), f.baseline) << "every persistent array is freed";
    f.w.StepFrames(30);
    EXPECT_EQ(f.TracedFrames().size(), 1u);

    f.mm->SetEnabled(true);
    EXPECT_TRUE(f.mm->IsSearching());
    f.w.StepFrames(1);
    EXPECT_EQ(f.TracedFrames().size(), 2u) << "the first step after enabling searches";
    EXPECT_EQ(ErrorCount(f), 0) << "no search ran on freed arrays";

    // Deactivating the object frees them as well.
    f.mm->gameObject().SetActive(false);
    EXPECT_EQ(NativeAllocations::LiveCount(), f.baseline);
}

TEST(MotionMatchingRuntime, WithoutADatabaseOrWithUnusableSettingsItLogsThatItIsIdleAndNeverSearches)
{
    struct Case
    {
        const char* file;
        std::string settings;
        const char* error;
        const char* idle;
        const char* name;
    };

    const std::string good = ThirtyRows();
    const std::string shortRow = FeatureFile({StandingRow("A", 30, 0, 0, 0), "A,30,1,0"});
    const Case cases[] = {
        {nullptr, "", "MotionMatching/AnimData", "the animation database did not load", "missing file"},
        {shortRow.c_str(), "", "line 3, column \"RootPos.x\"", "the animation database did not load", "short row"},
        {good.c_str(), "\"candidatesFromTrajectory\": 0", nullptr, "candidatesFromTrajectory must be 1 or more",
         "no candidates"},
        {good.c_str(), "\"queryRateInFrames\": 0", nullptr, "queryRateInFrames must be 1 or more", "no query rate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionMatchingWorld f(c.file, c.settings);
        EXPECT_EQ(f.w.CountLog(LogType::Error, ""), c.error != nullptr ? 1 : 0);
        if (c.error != nullptr)
        {
            EXPECT_EQ(f.w.CountLog(LogType::Error, c.error), 1);
        }
        EXPECT_EQ(f.w.CountLog(LogType::Warning, std::string("MotionMatching on 'Player' is idle: ") + c.idle), 1);
        f.w.StepFrames(25);
        EXPECT_FALSE(f.mm->IsSearching());
        EXPECT_EQ(NativeAllocations::LiveCount(), f.baseline);
        EXPECT_TRUE(f.w.TraceOf("motion").empty());
        EXPECT_EQ(f.mm->_currentID, 0);
        EXPECT_EQ(f.animator->GetCurrentStateName(0), "Start");
        // Enabling it again does not wake it.
        f.mm->SetEnabled(false);
        f.mm->SetEnabled(true);
        f.w.StepFrames(1);
        EXPECT_FALSE(f.mm->IsSearching());
    }
}

} // namespace

namespace
{

TEST(FeatureSpreadOfADatabase, IsEachFeaturesMeanSquaredDistanceFromItsMeanAndOneWhereNothingVaries)
{
    // Two standing rows whose pose columns are all 0 and all 2; with two points a row apart, the second row's
    // second point lies past the clip and has a zero forward.
    CSVHandler handler;
    const CSVReadResult read = handler.ReadCSVText(FeatureFile(StandingClip("A", 2, 0, {{1, 2.0f}})), "test", 2, 1);
    ASSERT_TRUE(read.ok()) << read.error;
    const FeatureSpread s = FeatureSpread::Of(read.featureVectors);
    EXPECT_FLOAT_EQ(s.rootVelocity, 2) << "its y is always 0";
    EXPECT_FLOAT_EQ(s.feetVelocity, 3);
    EXPECT_FLOAT_EQ(s.neckVelocity, 3);
    EXPECT_FLOAT_EQ(s.feetPosition, 3);
    EXPECT_FLOAT_EQ(s.neckPosition, 3);
    EXPECT_FLOAT_EQ(s.trajectoryForwards, 0.1875f) << "three forwards ahead and one zero";
    EXPECT_FLOAT_EQ(s.trajectoryPositions, 1) << "every point is at the origin: the weight stays as it is";
    EXPECT_FLOAT_EQ(FeatureSpread::Of({}).neckPosition, 1);
}

} // namespace
