#include "motion_matching/csv_handler.h"

#include "platform/core/log.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

namespace Wistmoor::MotionMatching
{

using Platform::Vector3;

const std::array<const char*, CSVHandler::columnCount> CSVHandler::csvLabels = {
    "ClipName",   "ClipFrameCount", "Frame",      "State",      "RootPos.x",  "RootPos.z",  "LFootPos.x",
    "LFootPos.y", "LFootPos.z",     "RFootPos.x", "RFootPos.y", "RFootPos.z", "NeckPos.x",  "NeckPos.y",
    "NeckPos.z",  "RootVel.x",      "RootVel.z",  "LFootVel.x", "LFootVel.y", "LFootVel.z", "RFootVel.x",
    "RFootVel.y", "RFootVel.z",     "NeckVel.x",  "NeckVel.y",  "NeckVel.z",  "Forward.x",  "Forward.z",
};

namespace
{

constexpr int intColumns = 4; // ClipName is text, then three int32 columns; the rest are floats.

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view field)
{
    while (!field.empty() && IsBlank(field.front()))
    {
        field.remove_prefix(1);
    }
    while (!field.empty() && IsBlank(field.back()))
    {
        field.remove_suffix(1);
    }
    return field;
}

// from_chars takes no '+'; a leading one is allowed once, and never before another sign.
bool StripPlus(std::string_view& field)
{
    if (!field.empty() && field.front() == '+')
    {
        field.remove_prefix(1);
        return !field.empty() && field.front() != '-' && field.front() != '+';
    }
    return true;
}

bool ParseInt(std::string_view field, std::int32_t& out)
{
    field = Trim(field);
    if (!StripPlus(field) || field.empty())
    {
        return false;
    }
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The common short decimal ("-0.1234") without from_chars: with at most 7 digits the digits make an integer below
// 2^24 and the power of ten up to 10^10 is exact in a float too, so one division rounds exactly as from_chars would.
bool ParseShortDecimal(std::string_view field, float& out)
{
    static const float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    std::size_t i = 0;
    const bool negative = field[0] == '-';
    if (negative)
    {
        ++i;
    }
    std::uint32_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    bool any = false;
    for (; i < field.size(); ++i)
    {
        const char c = field[i];
        if (c >= '0' && c <= '9')
        {
            if (++count > 7)
            {
                return false;
            }
            digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
            decimals += point ? 1 : 0;
            any = true;
        }
        else if (c == '.' && !point)
        {
            point = true;
        }
        else
        {
            return false;
        }
    }
    if (!any)
    {
        return false;
    }
    float value = static_cast<float>(digits) / powers[decimals];
    out = negative ? -value : value;
    return true;
}

bool ParseFloat(std::string_view field, float& out)
{
    field = Trim(field);
    if (!StripPlus(field) || field.empty())
    {
        return false;
    }
    if (ParseShortDecimal(field, out))
    {
        return true;
    }
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, out, std::chars_format::general);
    return ec == std::errc() && ptr == end;
}

// A field quoted in an error: short, and readable even when the file is not text.
std::string Quote(std::string_view field)
{
    constexpr std::size_t limit = 40;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < field.size() && i < limit; ++i)
    {
        auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
        {
            quoted += static_cast<char>(c);
        }
        else
        {
            static const char* hex = "0123456789abcdef";
            quoted += "\\x";
            quoted += hex[c >> 4];
            quoted += hex[c & 15];
        }
    }
    if (field.size() > limit)
    {
        quoted += "...";
    }
    return quoted + "\"";
}

std::string Where(const std::string& source, int line, int column)
{
    return source + ", line " + std::to_string(line) + ", column \"" + CSVHandler::csvLabels[column] + "\"";
}

// The feature file's text. A large database is a few hundred megabytes, so the usual ".csv" file is read in one
// sized read; anything else (a missing file, another extension) goes through the resource loader, which also names
// the resource in its error.
std::optional<std::string> LoadFeatureFile()
{
    std::string ignored;
    std::optional<std::string> path =
        Platform::Resources::ResolvePath(std::string(CSVHandler::resourceName) + ".csv", &ignored);
    if (path)
    {
        std::ifstream file(*path, std::ios::binary | std::ios::ate);
        const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
        if (size >= 0)
        {
            std::string text(static_cast<std::size_t>(size), '\0');
            file.seekg(0);
            if (file.read(text.data(), size))
            {
                return text;
            }
        }
    }
    return Platform::Resources::LoadText(CSVHandler::resourceName);
}

} // namespace

void CSVHandler::ClearColumns()
{
    allClipNames.clear();
    allFrames.clear();
    allClipFrameCounts.clear();
    allStates.clear();
    allPoses.clear();
    allPoints.clear();
}

std::vector<FeatureVector> CSVHandler::ReadCSV(int trajPointsLength, int trajStepSize)
{
    // A missing or refused resource is logged by Resources itself, naming it.
    std::optional<std::string> text = LoadFeatureFile();
    if (!text)
    {
        ClearColumns();
        return {};
    }
    CSVReadResult result = ReadCSVText(*text, resourceName, trajPointsLength, trajStepSize);
    if (!result.ok())
    {
        Platform::Log::Error("MotionMatching: cannot load the animation database: " + result.error);
        return {};
    }
    return std::move(result.featureVectors);
}

CSVReadResult CSVHandler::ReadCSVText(std::string_view text, const std::string& source, int trajPointsLength,
                                      int trajStepSize)
{
    ClearColumns();
    CSVReadResult result;
    auto fail = [&](std::string message)
    {
        ClearColumns();
        result.featureVectors.clear();
        result.error = std::move(message);
        return std::move(result);
    };

    std::size_t pos = 0;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    {
        pos = 3;
    }
    const std::size_t size = text.size();
    const char* data = text.data();

    // Room for every row up front: the lists grow to a million entries for large databases.
    const std::size_t lineEstimate = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    allClipNames.reserve(lineEstimate);
    allFrames.reserve(lineEstimate);
    allClipFrameCounts.reserve(lineEstimate);
    allStates.reserve(lineEstimate);
    allPoses.reserve(lineEstimate);
    allPoints.reserve(lineEstimate);

    // Per row, the clip name as a small number, so that building trajectories compares ints, not strings.
    std::vector<int> clipIndex;
    clipIndex.reserve(lineEstimate);
    std::unordered_map<std::string, int> clipIndexByName;

    std::array<std::string_view, columnCount> fields;
    int line = 0;
    while (pos < size)
    {
        ++line;
        // Split the line into its first 28 fields; whatever follows them up to the line end is ignored.
        int fieldCount = 0;
        std::size_t fieldStart = pos;
        std::size_t i = pos;
        bool lineDone = false;
        while (!lineDone)
        {
            char c = i < size ? data[i] : '\n';
            if (c == ',' || c == '\n' || c == '\r')
            {
                if (fieldCount < columnCount)
                {
                    fields[static_cast<std::size_t>(fieldCount)] = text.substr(fieldStart, i - fieldStart);
                }
                ++fieldCount;
                fieldStart = i + 1;
                lineDone = c != ',';
            }
            if (!lineDone)
            {
                ++i;
            }
        }
        // i is at the line end (or the text end): step over LF, CR or CR LF.
        pos = i;
        if (pos < size)
        {
            pos += (data[pos] == '\r' && pos + 1 < size && data[pos + 1] == '\n') ? 2 : 1;
        }
        if (line == 1)
        {
            continue; // the header is skipped unread
        }
        if (fieldCount < columnCount)
        {
            return fail(Where(source, line, fieldCount) + " is missing: the line has " + std::to_string(fieldCount) +
                        " fields, " + std::to_string(columnCount) + " are needed");
        }

        std::int32_t ints[intColumns] = {};
        for (int c = 1; c < intColumns; ++c)
        {
            if (!ParseInt(fields[static_cast<std::size_t>(c)], ints[c]))
            {
                return fail(Where(source, line, c) + ": expected an int32, found " +
                            Quote(fields[static_cast<std::size_t>(c)]));
            }
        }
        float values[columnCount] = {};
        for (int c = intColumns; c < columnCount; ++c)
        {
            if (!ParseFloat(fields[static_cast<std::size_t>(c)], values[c]))
            {
                return fail(Where(source, line, c) + ": expected a number, found " +
                            Quote(fields[static_cast<std::size_t>(c)]));
            }
        }

        std::string_view name = fields[0];
        if (allClipNames.empty() || allClipNames.back() != name)
        {
            auto [it, inserted] =
                clipIndexByName.try_emplace(std::string(name), static_cast<int>(clipIndexByName.size()));
            clipIndex.push_back(it->second);
            allClipNames.emplace_back(name);
        }
        else
        {
            clipIndex.push_back(clipIndex.back());
            allClipNames.push_back(allClipNames.back());
        }
        allClipFrameCounts.push_back(ints[1]);
        allFrames.push_back(ints[2]);
        allStates.push_back(ints[3]);
        const float* v = values;
        allPoses.emplace_back(Vector3(v[4], 0, v[5]), Vector3(v[6], v[7], v[8]), Vector3(v[9], v[10], v[11]),
                              Vector3(v[12], v[13], v[14]), Vector3(v[15], 0, v[16]), Vector3(v[17], v[18], v[19]),
                              Vector3(v[20], v[21], v[22]), Vector3(v[23], v[24], v[25]));
        allPoints.emplace_back(Vector3(v[4], 0, v[5]), Vector3(v[26], 0, v[27]));
    }

    const std::int64_t rows = static_cast<std::int64_t>(allPoses.size());
    if (rows == 0)
    {
        return fail(source + ": no data rows after the header");
    }

    const int points = trajPointsLength > 0 ? trajPointsLength : 0;
    result.featureVectors.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r)
    {
        const auto row = static_cast<std::size_t>(r);
        std::vector<TrajectoryPoint> trajectory(static_cast<std::size_t>(points));
        const Vector3 origin = allPoints[row].point;
        for (int k = 0; k < points; ++k)
        {
            // In 64 bits: a large step times k must not wrap round into a valid row.
            const std::int64_t s = r + static_cast<std::int64_t>(k) * trajStepSize;
            if (s >= 0 && s < rows && clipIndex[static_cast<std::size_t>(s)] == clipIndex[row])
            {
                const TrajectoryPoint& sample = allPoints[static_cast<std::size_t>(s)];
                trajectory[static_cast<std::size_t>(k)] =
                    TrajectoryPoint(Vector3(sample.point.x - origin.x, 0, sample.point.z - origin.z), sample.forward);
            }
        }
        result.featureVectors.emplace_back(allPoses[row], Trajectory(std::move(trajectory)),
                                           static_cast<std::int32_t>(r), allClipNames[row], allClipFrameCounts[row],
                                           allFrames[row], allStates[row]);
    }
    return result;
}

} // namespace Wistmoor::MotionMatching
