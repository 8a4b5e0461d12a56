#pragma once

#include "core/trajectory.h"
#include "motion_matching/feature_vector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wistmoor::MotionMatching
{

/// The outcome of reading the feature file: the database, or the one error that stopped it.
struct CSVReadResult
{
    /// One entry per data row, in file order; empty when `error` is set.
    std::vector<FeatureVector> featureVectors;
    /// "" on success, else the resource, line and column label and what was expected.
    std::string error;

    bool ok() const { return error.empty(); }
};

/// Reads "MotionMatching/AnimData", the comma-separated feature file, into the motion-matching database.
class CSVHandler
{
public:
    /// The text resource the database is read from.
    static constexpr const char* resourceName = "MotionMatching/AnimData";
    static constexpr int columnCount = 28;

    /// ReadCSV takes the file in pieces of this many bytes (a line may be longer).
    static constexpr std::size_t readPieceBytes = std::size_t{1} << 20;

    /// The column labels in column order; the producer writes them, joined by commas, as the header line.
    static const std::array<const char*, columnCount> csvLabels;

    /// Where the offline producer keeps the file; the reader does not use them.
    std::string path = "Assets/Resources/MotionMatching";
    std::string fileName = "AnimData.csv";

    /// One element per data row of the last read, in file order (cleared when a read fails).
    std::vector<std::string> allClipNames;
    std::vector<std::int32_t> allFrames;
    std::vector<std::int32_t> allClipFrameCounts;
    std::vector<std::int32_t> allStates;
    std::vector<MMPose> allPoses;
    std::vector<TrajectoryPoint> allPoints;

    /// Reads the whole resource and gives one feature vector per data row with `trajPointsLength` trajectory points
    /// `trajStepSize` rows apart; on any error logs it once and gives an empty list (never a partial database).
    std::vector<FeatureVector> ReadCSV(int trajPointsLength, int trajStepSize);

    /// ReadCSV on a text already in memory; `source` names it in errors. Logs nothing.
    CSVReadResult ReadCSVText(std::string_view text, const std::string& source, int trajPointsLength, int trajStepSize);

private:
    void ClearColumns();
};

} // namespace Wistmoor::MotionMatching
