/*
 * Builds feature tables as CSV text, has CSVHandler parse them, and compares the resulting feature
 * vectors, column lists and error messages. Header, Row and File make a well-formed table that
 * each test then bends; Read parses it in memory with a handler of its own. The later tests write
 * the text to a temporary resource folder, so that PreProcessing and the reader that works piece
 * by piece go through a real file. A load gives either the whole database or an error and nothing
 * else.
 */
#include "motion_matching/anim_container.h"
#include "motion_matching/csv_handler.h"
#include "motion_matching/pre_processing.h"
#include "platform/services/resources.h"
#include "support/test_world.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Wistmoor::MotionMatching;
using Wistmoor::Platform::LogType;
using Wistmoor::Platform::Resources;
using Wistmoor::Platform::Vector3;
namespace fs = std::filesystem;

namespace
{

// Takes the labels from the handler itself, so the header follows its column order; the comma goes
// before each label except the first.
std::string Header()
{
    std::string header;
    for (std::size_t c = 0; c < CSVHandler::csvLabels.size(); ++c)
    {
        header += (c ? "," : "") + std::string(CSVHandler::csvLabels[c]);
    }
    return header;
}

// One data row: root at (x, z) facing (fx, fz); the pose columns carry `seed` so rows tell apart.
std::string Row(const std::string& clip, int frameCount, int frame, int state, float x, float z, float fx = 0,
                float fz = 1, float seed = 0.5f)
{
    // std::to_string writes floats with six decimals, so 2 becomes "2.000000". The error tests
    // below search a row for exactly such text and depend on this format.
    std::string row = clip + "," + std::to_string(frameCount) + "," + std::to_string(frame) + "," +
                      std::to_string(state) + "," + std::to_string(x) + "," + std::to_string(z);
    // Columns 6 to 25 each hold seed plus their own index: with a seed of 0.5, column 6 reads 6.5.
    // An expected value thus tells which column it came from. The facing follows in columns 26 and
    // 27.
    for (int c = 6; c < 26; ++c)
    {
        row += "," + std::to_string(seed + c);
    }
    return row + "," + std::to_string(fx) + "," + std::to_string(fz);
}

// The last row gets a line end too, so an empty string among the rows makes a real empty line.
std::string File(const std::vector<std::string>& rows, const std::string& eol = "\n")
{
    std::string text = Header() + eol;
    for (const auto& row : rows)
    {
        text += row + eol;
    }
    return text;
}

// The handler dies on return and its column lists with it; a test that needs those lists creates
// its own handler. The number of points includes the row itself as point 0.
CSVReadResult Read(const std::string& text, int points = 4, int step = 10)
{
    CSVHandler handler;
    return handler.ReadCSVText(text, "MotionMatching/AnimData", points, step);
}

TEST(FeatureDatabase, TrajectoriesStopAtTheClipEndAndTheFileEndWithZeroPointsAndForwards)
{
    // Clip A has 3 rows, B has 2; with steps of 1 the last points of each clip fall outside it.
    auto result =
        Read(File({Row("A", 3, 0, 2, 1, 1, 0, 1), Row("A", 3, 1, 2, 1, 2, 0.6f, 0.8f), Row("A", 3, 2, 2, 1, 4, 1, 0),
                   Row("B", 2, 0, 3, 5, 5, 0, 1), Row("B", 2, 1, 3, 6, 5, 1, 0)}),
             3, 1);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.featureVectors.size(), 5u);
    const auto& a0 = result.featureVectors[0].GetTrajectory().GetTrajectoryPoints();
    ASSERT_EQ(a0.size(), 3u);
    // Row 0 stands at (1, 1) and row 1 at (1, 2). Points are relative to the row, hence (0, 1),
    // and since row 0 faces +z no turning is involved.
    EXPECT_EQ(a0[1].GetPoint(), Vector3(0, 0, 1));
    EXPECT_EQ(a0[1].GetForward(), Vector3(0.6f, 0, 0.8f));
    EXPECT_EQ(a0[2].GetPoint(), Vector3(0, 0, 3));
    const auto& a1 = result.featureVectors[1].GetTrajectory().GetTrajectoryPoints();
    // Row 1 faces (0.6, 0.8): the step of (0, 2) in the file is seen from its own frame.
    EXPECT_EQ(a1[1].GetPoint(), Vector3(-1.2f, 0, 1.6f));
    // The file's heading (1, 0) seen from a row facing (0.6, 0.8): its part along the row's right,
    // (0.8, -0.6), is 0.8, and its part along the facing is 0.6.
    EXPECT_EQ(a1[1].GetForward(), Vector3(0.8f, 0, 0.6f));
    // Row 3 is clip B: outside A, so zero point and zero forward.
    EXPECT_EQ(a1[2].GetPoint(), Vector3::zero());
    // A zero forward is not a direction; it marks a point that lies outside the clip.
    EXPECT_EQ(a1[2].GetForward(), Vector3::zero());
    // The last row of the file: everything past it is zero.
    const auto& b1 = result.featureVectors[4].GetTrajectory().GetTrajectoryPoints();
    EXPECT_EQ(b1[1].GetPoint(), Vector3::zero());
    EXPECT_EQ(b1[1].GetForward(), Vector3::zero());
    EXPECT_EQ(b1[2].GetForward(), Vector3::zero());

    // The table has no height column for the root, so these heights have to be zero in every row,
    // and point 0 is the row seen from itself.
    for (const auto& entry : result.featureVectors)
    {
        SCOPED_TRACE(entry.GetID());
        const auto& points = entry.GetTrajectory().GetTrajectoryPoints();
        EXPECT_EQ(points[0].GetPoint().x, 0.0f);
        EXPECT_EQ(points[0].GetPoint().y, 0.0f);
        EXPECT_EQ(points[0].GetPoint().z, 0.0f);
        EXPECT_EQ(entry.GetPose().rootPos.y, 0.0f);
        EXPECT_EQ(entry.GetPose().GetRootVelocity().y, 0.0f);
    }
    EXPECT_EQ(result.featureVectors[0].GetTrajectory().GetTrajectoryPoints()[0].GetForward(), Vector3(0, 0, 1));
}

TEST(FeatureDatabase, ReadsEveryColumnIntoItsField)
{
    // A seed of 0.25 is exact in binary, so the values below can be compared for equality. Swapped
    // or shifted columns would show as a wrong whole number.
    auto result = Read(File({Row("walk_straight", 120, 7, 2, 1.25f, -3.5f, 0.6f, 0.8f, 0.25f)}), 2, 10);
    ASSERT_TRUE(result.ok()) << result.error;
    const FeatureVector& e = result.featureVectors[0];
    EXPECT_EQ(e.GetID(), 0);
    EXPECT_EQ(e.GetClipName(), "walk_straight");
    EXPECT_EQ(e.GetFrameCountForID(), 120);
    EXPECT_EQ(e.GetFrame(), 7);
    EXPECT_EQ(e.GetState(), 2);
    const MMPose& p = e.GetPose();
    EXPECT_EQ(p.rootPos, Vector3(1.25f, 0, -3.5f));
    EXPECT_EQ(p.GetLeftFootPos(), Vector3(6.25f, 7.25f, 8.25f));
    EXPECT_EQ(p.GetRightFootPos(), Vector3(9.25f, 10.25f, 11.25f));
    EXPECT_EQ(p.GetNeckPos(), Vector3(12.25f, 13.25f, 14.25f));
    // Root velocity takes two columns, 15 and 16, for x and z. The foot after it therefore starts
    // at 17, not 18.
    EXPECT_EQ(p.GetRootVelocity(), Vector3(15.25f, 0, 16.25f));
    EXPECT_EQ(p.GetLeftFootVelocity(), Vector3(17.25f, 18.25f, 19.25f));
    EXPECT_EQ(p.GetRightFootVelocity(), Vector3(20.25f, 21.25f, 22.25f));
    EXPECT_EQ(p.GetNeckVelocity(), Vector3(23.25f, 24.25f, 25.25f));
    EXPECT_EQ(e.GetTrajectory().GetTrajectoryPoints()[0].GetForward(), Vector3(0, 0, 1)) << "in the row's own frame";
}

TEST(FeatureDatabase, EveryRowOfATurningClipSeesItsPathAheadOfItself)
{
    // A quarter circle of radius 2 to the right, written in the clip's starting frame as the producer does: the
    // row at 90 degrees moves along +x in the file, but straight ahead, bending right, as seen from itself.
    const double pi = 3.14159265358979323846;
    const int rows = 7;
    const double radius = 2;
    // Seven rows make six steps over 90 degrees, so each row turns by 15 degrees.
    const double step = pi / 2 / (rows - 1);
    std::vector<std::string> lines;
    for (int r = 0; r < rows; ++r)
    {
        const double h = step * r;
        lines.push_back(Row("turn", rows, r, 2, static_cast<float>(radius - radius * std::cos(h)),
                            static_cast<float>(radius * std::sin(h)), static_cast<float>(std::sin(h)),
                            static_cast<float>(std::cos(h))));
    }
    // Three points at a step of 2 look 0, 2 and 4 rows ahead, which is 0, 30 and 60 degrees of
    // turn.
    auto result = Read(File(lines), 3, 2);
    ASSERT_TRUE(result.ok()) << result.error;
    // The farthest point lies 4 rows ahead, so only rows 0 to 2 have their whole path inside the
    // clip; later rows would get zero points.
    for (int r = 0; r + 4 < rows; ++r)
    {
        SCOPED_TRACE("row " + std::to_string(r));
        const auto& points = result.featureVectors[static_cast<std::size_t>(r)].GetTrajectory().GetTrajectoryPoints();
        EXPECT_EQ(points[0].GetPoint(), Vector3::zero());
        EXPECT_EQ(points[0].GetForward(), Vector3(0, 0, 1));
        for (int k = 1; k < 3; ++k)
        {
            // A chord of the circle leaves at half the angle it spans, to the right; the heading there is the
            // whole angle.
            const double turned = step * 2 * k;
            // For 30 degrees the chord is 4 × sin 15° = 1.035, which puts the point at about
            // (0.268, 0, 1.0). The result does not depend on r, since a circle looks the same from
            // each of its rows.
            const double chord = 2 * radius * std::sin(turned / 2);
            const auto expectedPoint = Vector3(static_cast<float>(chord * std::sin(turned / 2)), 0,
                                               static_cast<float>(chord * std::cos(turned / 2)));
            const auto expectedForward =
                Vector3(static_cast<float>(std::sin(turned)), 0, static_cast<float>(std::cos(turned)));
            // The rows were written with six decimals, so the points can match the exact circle
            // only to within a small rounding error.
            EXPECT_NEAR(Vector3::Distance(points[static_cast<std::size_t>(k)].GetPoint(), expectedPoint), 0, 2e-5f)
                << "point " << k;
            EXPECT_NEAR(Vector3::Distance(points[static_cast<std::size_t>(k)].GetForward(), expectedForward), 0, 2e-5f)
                << "forward " << k;
        }
    }
}

// Only the name marks where a clip ends. The third row starts again at frame 0 and still belongs
// to the same "A", so row 0 finds its second point there, at z = 5.
TEST(FeatureDatabase, AdjacentBlocksOfOneClipNameAreOneClipForTrajectories)
{
    auto result =
        Read(File({Row("A", 2, 0, 2, 0, 0), Row("A", 2, 1, 2, 0, 1), Row("A", 2, 0, 2, 0, 5), Row("a", 1, 0, 2, 0, 9)}),
             3, 1);
    ASSERT_TRUE(result.ok()) << result.error;
    const auto& points = result.featureVectors[0].GetTrajectory().GetTrajectoryPoints();
    EXPECT_EQ(points[2].GetPoint(), Vector3(0, 0, 5));
    // Names compare exactly: "a" is another clip.
    EXPECT_EQ(result.featureVectors[2].GetTrajectory().GetTrajectoryPoints()[1].GetPoint(), Vector3::zero());
}

TEST(FeatureDatabase, ColumnListsHoldOneElementPerRowAndExtraFieldsAreIgnored)
{
    CSVHandler handler;
    // The first row carries two fields too many, and the second ends in a comma, which adds one
    // empty field. Both are past the last column the reader uses.
    auto result = handler.ReadCSVText(File({Row("A", 2, 0, 1, 1, 2) + ",extra,9", Row("A", 2, 1, 1, 3, 4) + ","}),
                                      "MotionMatching/AnimData", 4, 10);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(handler.allClipNames, (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(handler.allFrames, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(handler.allClipFrameCounts, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(handler.allStates, (std::vector<std::int32_t>{1, 1}));
    ASSERT_EQ(handler.allPoints.size(), 2u);
    // This list keeps the position as the file has it, not relative to a row as in the
    // trajectories.
    EXPECT_EQ(handler.allPoints[1].GetPoint(), Vector3(3, 0, 4));
    EXPECT_EQ(handler.allPoses.size(), 2u);
    EXPECT_EQ(result.featureVectors[1].GetPose().GetLeftFootPos().x, 6.5f);
}

TEST(FeatureDatabase, AcceptsEveryAllowedNumberSpellingAndLineEnd)
{
    // Covers blanks and a tab around fields, a plus sign, minus zero as an integer, an exponent
    // (1.5e1 is 15) and a fraction without a leading digit.
    std::string row = "A, +3 ,\t-0 ,2,1.5e1,-.25";
    for (int c = 6; c < 28; ++c)
    {
        row += ", +1E-1 ";
    }

    struct Case
    {
        std::string text;
        const char* name;
    };

    // Each text must give one row: CR LF counts as a single line end, a final line end starts no
    // further row, and a leading byte-order mark is not taken for data.
    const Case cases[] = {
        {Header() + "\n" + row + "\n", "LF"},
        {Header() + "\r\n" + row + "\r\n", "CR LF"},
        {Header() + "\r" + row + "\r", "CR"},
        {Header() + "\n" + row, "no final line end"},
        {"\xEF\xBB\xBF" + Header() + "\n" + row + "\n", "byte-order mark"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto result = Read(c.text);
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.featureVectors.size(), 1u);
        const FeatureVector& e = result.featureVectors[0];
        EXPECT_EQ(e.GetFrameCountForID(), 3);
        EXPECT_EQ(e.GetFrame(), 0);
        EXPECT_EQ(e.GetPose().rootPos, Vector3(15, 0, -0.25f));
        EXPECT_EQ(e.GetPose().GetNeckVelocity().z, 0.1f);
    }
}

TEST(FeatureDatabase, ReadsDecimalsToTheSameFloatAsACorrectlyRoundingParser)
{
    // Short decimals take a faster path than long ones and exponents; both must give the correctly rounded float.
    std::mt19937 rng(3);
    // Picked for their edges: signed zero, no digit on one side of the point, integers close to
    // the limit of float precision, and values at both ends of the float range.
    std::vector<std::string> spellings = {"0",        "-0",
                                          "1.",       ".5",
                                          "16777215", "1677721.5",
                                          "9999999",  "0.0000001",
                                          "123.4567", "-3.4028235e38",
                                          "1e-45",    "0.30000001192092896"};
    for (int i = 0; i < 3000; ++i)
    {
        // Up to eight digits with the point anywhere from before the first to after the last:
        // 12345678 may become ".12345678", "123.45678" or "12345678.". The generator's fixed seed
        // makes each run use the same list.
        std::string digits = std::to_string(rng() % 100000000u);
        std::size_t point = rng() % (digits.size() + 1);
        spellings.push_back((rng() % 2 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point));
    }
    std::string text = Header() + "\n";
    for (const auto& spelling : spellings)
    {
        // The value under test is column 4, the root's x, which the reader stores unchanged; the
        // other 23 columns only complete the row.
        std::string row = "A,1,0,0," + spelling;
        for (int c = 5; c < 28; ++c)
        {
            row += ",0";
        }
        text += row + "\n";
    }
    auto result = Read(text, 1, 1);
    ASSERT_TRUE(result.ok()) << result.error;
    for (std::size_t i = 0; i < spellings.size(); ++i)
    {
        const std::string& spelling = spellings[i];
        float expected = 0;
        // std::from_chars gives the float nearest to the decimal text, which makes it the
        // reference here.
        std::from_chars(spelling.data(), spelling.data() + spelling.size(), expected);
        const float read = result.featureVectors[i].GetPose().rootPos.x;
        // Bytes are compared because 0 and -0 are equal as numbers; a lost sign would pass an
        // ordinary comparison.
        ASSERT_EQ(std::memcmp(&expected, &read, sizeof(float)), 0) << spelling;
    }
}

TEST(FeatureDatabase, EachLoadErrorNamesTheResourceLineAndColumnAndGivesNoDatabase)
{
    // Reads "A,2,0,1,1.000000,2.000000," and so on. The cases below cut and splice it by searching
    // for these fields, so changing a value here changes what they hit.
    std::string good = Row("A", 2, 0, 1, 1, 2);
    std::string shortRow = good.substr(0, good.rfind(','));
    // The first "2.000000" in the row is the root's z, and its 8 characters are swapped for the
    // bad value.
    auto rootZ = [&](const char* value) { return File({std::string(good).replace(good.find("2.000000"), 8, value)}); };

    struct Case
    {
        std::string text;
        const char* expected;
        const char* name;
    };

    const Case cases[] = {
        {Header() + "\n", "MotionMatching/AnimData: no data rows", "only the header"},
        {"", "MotionMatching/AnimData: no data rows", "empty file"},
        {File({good, shortRow}), "line 3, column \"Forward.z\" is missing: the line has 27 fields",
         "a line with 27 fields"},
        {File({good, ""}), "line 3, column \"ClipFrameCount\" is missing", "an empty line"},
        {File({"A,2.5" + good.substr(good.find(',', 2))}), "line 2, column \"ClipFrameCount\": expected an int32",
         "a real in an int column"},
        {File({"A,2,0,99999999999" + good.substr(good.find(",1,") + 2)}),
         "line 2, column \"State\": expected an int32, found \"99999999999\"", "an int beyond int32"},
        {File({Row("A", 2, 0, 1, 1, 2).replace(Row("A", 2, 0, 1, 1, 2).find("2.000000"), 8, "two")}),
         "line 2, column \"RootPos.z\": expected a number, found \"two\"", "a word in a float column"},
        {File({"A,2,0,1,+-1" + good.substr(good.find(",2.000000"))}), "column \"RootPos.x\": expected a number",
         "two signs"},
        {rootZ("nan"), "line 2, column \"RootPos.z\": expected a number, found \"nan\"", "not a number"},
        {rootZ("-inf"), "line 2, column \"RootPos.z\": expected a number, found \"-inf\"", "minus infinity"},
        {rootZ("+Infinity"), "line 2, column \"RootPos.z\": expected a number, found \"+Infinity\"", "infinity"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSVHandler handler;
        auto result = handler.ReadCSVText(c.text, "MotionMatching/AnimData", 4, 10);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
        EXPECT_TRUE(result.featureVectors.empty());
        EXPECT_TRUE(handler.allPoses.empty());
        EXPECT_TRUE(handler.allClipNames.empty());
    }
}

// Writing 1.0 as "1,5" gives two fields that are both valid numbers: 1 becomes x, 5 becomes z, and
// the real z of 2 moves on to the left foot's x. The row now has 29 fields, and the last is
// ignored as an extra, so no error arises.
TEST(FeatureDatabase, ACommaAsDecimalSeparatorShiftsTheColumnsAndMisreadsTheRow)
{
    std::string row = Row("A", 2, 0, 1, 1, 2);
    row.replace(row.find(",1.000000,"), 10, ",1,5,");
    auto result = Read(File({row}));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.featureVectors[0].GetPose().rootPos, Vector3(1, 0, 5));
    EXPECT_EQ(result.featureVectors[0].GetPose().GetLeftFootPos().x, 2.0f);
}

// Gives each test a resource folder of its own on disk, and points the shared resource root at it
// while the test runs.
class FeatureFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wistmoor-animdata-XXXXXX").string();
        // mkdtemp replaces the X characters in the string it is given, so _root may take the name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _root = pattern;
        fs::create_directories(_root / "MotionMatching");
        Resources::SetRoot(_root.string());
    }

    void TearDown() override
    {
        // The root is shared by the whole process, so it is changed back before the folder
        // disappears.
        Resources::SetRoot("");
        fs::remove_all(_root);
    }

    void WriteFile(const std::string& text) const
    {
        // Binary mode keeps line ends as they are in the text; the piece test counts on byte
        // positions.
        std::ofstream(_root / "MotionMatching" / "AnimData.csv", std::ios::binary) << text;
    }

    fs::path _root;
};

TEST_F(FeatureFileTest, LoadDataReadsTheResourceThroughItsOwnHandler)
{
    Wistmoor::Testing::TestWorld world;
    WriteFile(File({Row("A", 12, 0, 2, 0, 0), Row("A", 12, 1, 2, 0, 1)}));
    PreProcessing pre;
    // The handler does not exist until LoadData makes it, and it stays afterwards so that its
    // column lists can be read.
    EXPECT_EQ(pre.csvHandler, nullptr);
    auto database = pre.LoadData(2, 1);
    ASSERT_EQ(database.size(), 2u);
    ASSERT_NE(pre.csvHandler, nullptr);
    EXPECT_EQ(pre.csvHandler->allPoses.size(), 2u);
    EXPECT_EQ(database[0].GetTrajectory().GetTrajectoryPoints()[1].GetPoint(), Vector3(0, 0, 1));
    EXPECT_EQ(world.CountLog(LogType::Error, ""), 0);
}

TEST_F(FeatureFileTest, AMalformedOrMissingFileLogsOneErrorAndLoadsNothing)
{
    Wistmoor::Testing::TestWorld world;
    WriteFile(File({Row("A", 12, 0, 2, 0, 0), "A,12,1,2"}));
    PreProcessing pre;
    EXPECT_TRUE(pre.LoadData(4, 10).empty());
    EXPECT_EQ(world.CountLog(LogType::Error, ""), 1);
    EXPECT_EQ(world.CountLog(LogType::Error, "MotionMatching/AnimData, line 3, column \"RootPos.x\" is missing"), 1);
    EXPECT_TRUE(pre.csvHandler->allPoses.empty());

    // Starts the count afresh, so the missing file has to produce its own single error with the
    // same PreProcessing object.
    world.ClearLog();
    fs::remove(_root / "MotionMatching" / "AnimData.csv");
    EXPECT_TRUE(pre.LoadData(4, 10).empty());
    EXPECT_EQ(world.CountLog(LogType::Error, ""), 1);
    EXPECT_EQ(world.CountLog(LogType::Error, "MotionMatching/AnimData"), 1);
}

TEST_F(FeatureFileTest, AFileReadPieceByPieceGivesTheSameDatabaseAsItsWholeText)
{
    Wistmoor::Testing::TestWorld world;
    const std::size_t piece = CSVHandler::readPieceBytes;
    std::string rows;
    int count = 0;
    // More than two and a half pieces of rows, so the reader has to join lines across at least two
    // cuts.
    for (; rows.size() < 2 * piece + piece / 2; ++count)
    {
        // A new clip every 50 rows. Four points at a step of 10 look up to 30 rows ahead, so
        // trajectories meet clip ends and also reach over the cuts between pieces.
        const std::string clip = "clip_number_" + std::to_string(count / 50);
        std::string row = Row(clip, 50, count % 50, count % 4, 0.01f * static_cast<float>(count), 0.5f, 0.6f, 0.8f,
                              static_cast<float>(count % 97));
        if (count == 6000)
        {
            row += "," + std::string(piece + 100, '7'); // ignored fields: a line longer than a piece
        }
        rows += row + "\r\n";
    }
    // The header is skipped unread, so padding it moves every later line: this puts a CR LF across the first cut.
    std::string text = Header() + "\r\n" + rows;
    // Finds the last CR within the first piece and pads the header until that CR is the piece's
    // final byte. With a piece of 100 bytes and the CR at 93, six blanks move it to 99, and its LF
    // opens the second piece. A reader that judged each piece alone would see two line ends there.
    const std::size_t cr = text.rfind('\r', piece - 1);
    text.insert(Header().size(), std::string(piece - 1 - cr, ' '));
    ASSERT_EQ(text.compare(piece - 1, 2, "\r\n"), 0);

    WriteFile(text);
    CSVHandler fromFile;
    const std::vector<FeatureVector> streamed = fromFile.ReadCSV(4, 10);
    CSVHandler fromText;
    const CSVReadResult whole = fromText.ReadCSVText(text, "MotionMatching/AnimData", 4, 10);
    ASSERT_TRUE(whole.ok()) << whole.error;
    ASSERT_EQ(streamed.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(whole.featureVectors.size(), streamed.size());
    for (std::size_t i = 0; i < streamed.size(); ++i)
    {
        const FeatureVector& a = streamed[i];
        const FeatureVector& b = whole.featureVectors[i];
        ASSERT_EQ(a.GetID(), b.GetID());
        ASSERT_EQ(a.GetClipName(), b.GetClipName()) << i;
        ASSERT_EQ(a.GetFrame(), b.GetFrame()) << i;
        ASSERT_EQ(a.GetState(), b.GetState()) << i;
        // Bytewise, so that even a difference in the last bit between the two ways of reading
        // shows.
        ASSERT_EQ(std::memcmp(&a.GetPose(), &b.GetPose(), sizeof(MMPose)), 0) << i;
        const auto& pa = a.GetTrajectory().GetTrajectoryPoints();
        const auto& pb = b.GetTrajectory().GetTrajectoryPoints();
        ASSERT_EQ(pa.size(), pb.size());
        ASSERT_EQ(std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(pa[0])), 0) << i;
    }
    EXPECT_EQ(fromFile.allClipNames, fromText.allClipNames);
    EXPECT_EQ(fromFile.allFrames, fromText.allFrames);
    EXPECT_EQ(world.CountLog(LogType::Error, ""), 0);

    // An error past the first pieces still names its line.
    WriteFile(text + "A,12,1,2\r\n");
    EXPECT_TRUE(fromFile.ReadCSV(4, 10).empty());
    EXPECT_EQ(world.CountLog(LogType::Error, "line " + std::to_string(count + 2) + ", column \"RootPos.x\" is missing"),
              1);
    // This handler still held the lists of the successful read above; a failed read must clear
    // them too.
    EXPECT_TRUE(fromFile.allPoses.empty());
}

// Clip names are compared with their case, so "Walk_straight" is not found although
// "walk_straight" is listed.
TEST(AnimContainerAsset, ListsItsClipsByNameFromAnAssetFile)
{
    Wistmoor::Testing::TestWorld world;
    ASSERT_TRUE(world.LoadAssets(
        R"({"type": "AnimContainer", "name": "PlayerClips", "animationClips": ["idle_breathe", "walk_straight"]})"));
    auto* container = world.assets().Find<AnimContainer>("PlayerClips");
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->HasClip("walk_straight"));
    EXPECT_FALSE(container->HasClip("Walk_straight"));
}

} // namespace
