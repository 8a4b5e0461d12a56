#include "motion_matching/csv_handler.h"

#include "platform/core/log.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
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
    // "nan" and "inf" spell floats too, but a non-finite feature poisons every distance of the search.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The end of the field that starts at `p`: the next comma or line end, or the text end.
const char* FieldEnd(const char* p, const char* end)
{
    while (p < end && *p != ',' && !IsLineEnd(*p))
    {
        ++p;
    }
    return p;
}

// One number field of a data line in the form the producer writes ("-12", "0.1234"), parsed in the same pass that
// finds its end; anything else in the field (blanks, '+', an exponent, more digits) goes through the general parser
// on the whole field. Leaves `p` at the field's end and gives false when the field is no number.
template <class T>
bool FastNumber(const char*& p, const char* end, T& out)
{
    constexpr bool isFloat = std::is_same_v<T, float>;
    static const double reciprocals[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
    const char* start = p;
    const char* q = p;
    const bool negative = q < end && *q == '-';
    q += negative ? 1 : 0;
    // Wraps harmlessly on long numbers, which go to the general parser.
    std::uint32_t digits = 0;
    const char* intStart = q;
    while (q < end && static_cast<unsigned>(*q - '0') < 10)
    {
        digits = digits * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    const auto intDigits = static_cast<int>(q - intStart);
    int decimals = 0;
    if (isFloat && q < end && *q == '.')
    {
        ++q;
        const char* fractionStart = q;
        while (q < end && static_cast<unsigned>(*q - '0') < 10)
        {
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        decimals = static_cast<int>(q - fractionStart);
    }
    // Ints take up to 9 digits, which cannot overflow; floats up to 7, which make an exact float (see
    // ParseShortDecimal).
    constexpr int maxDigits = isFloat ? 7 : 9;
    const int count = intDigits + decimals;
    if (count > 0 && count <= maxDigits && (q == end || *q == ',' || IsLineEnd(*q)))
    {
        p = q;
        // The sign goes on without a branch: in a data file it changes from field to field at random.
        if constexpr (isFloat)
        {
            // The same float as digits / 10^decimals in float (ParseShortDecimal), without a division's wait: the
            // double product is within 2^-52 of the quotient, and a quotient of at most 7 digits never lies within
            // 2^-48 of a point halfway between two floats, so both round to the same float (checked for every
            // 7-digit value and point position).
            const float value = static_cast<float>(static_cast<double>(digits) * reciprocals[decimals]);
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            bits ^= static_cast<std::uint32_t>(negative) << 31;
            std::memcpy(&out, &bits, sizeof out);
        }
        else
        {
            out = static_cast<std::int32_t>(digits) * (negative ? -1 : 1);
        }
        return true;
    }
    p = FieldEnd(q, end);
    const std::string_view field(start, static_cast<std::size_t>(p - start));
    if constexpr (isFloat)
    {
        return ParseFloat(field, out);
    }
    else
    {
        return ParseInt(field, out);
    }
}

// A data line with its 28 fields all well formed, read in one pass: the clip name, the ints and the floats (at
// their column numbers). Gives false, with `p` unchanged, on any line the general reader has to take: too few
// fields or a field that is no number, so that the error it reports is the same.
bool FastLine(const char*& p, const char* end, std::string_view& name, std::int32_t* ints, float* values)
{
    const char* q = p;
    const char* nameEnd = FieldEnd(q, end);
    if (nameEnd == end || *nameEnd != ',')
    {
        return false;
    }
    name = std::string_view(q, static_cast<std::size_t>(nameEnd - q));
    q = nameEnd + 1;
    for (int c = 1; c < CSVHandler::columnCount; ++c)
    {
        const bool ok = c < intColumns ? FastNumber(q, end, ints[c]) : FastNumber(q, end, values[c]);
        if (!ok)
        {
            return false;
        }
        if (c + 1 < CSVHandler::columnCount)
        {
            if (q == end || *q != ',')
            {
                return false;
            }
            ++q;
        }
    }
    if (q < end && *q == ',')
    {
        // Fields past the 28th are ignored.
        while (q < end && !IsLineEnd(*q))
        {
            ++q;
        }
    }
    p = q;
    return true;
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

// The character's own frame at a row (x to its right, z ahead), from the row's forward: the producer writes root
// positions and forwards in each clip's starting frame, and the runtime reads every trajectory as seen from the row.
// A zero forward leaves the file's axes as they are.
class RowFrame
{
public:
    explicit RowFrame(Vector3 forward)
    {
        const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        if (length > 0 && std::isfinite(length))
        {
            _sin = forward.x / length;
            _cos = forward.z / length;
        }
    }

    // The file-axes vector (x, 0, z) turned by the inverse of the row's heading.
    Vector3 Local(float x, float z) const { return Vector3(x * _cos - z * _sin, 0, x * _sin + z * _cos); }

private:
    float _sin = 0;
    float _cos = 1;
};

// Reads the data lines of the feature file into a handler's column lists, a piece of the text at a time, and then
// builds the database from them. A large file is a few hundred megabytes: read piece by piece it never has to be in
// memory whole.
class RowReader
{
public:
    RowReader(CSVHandler& handler, const std::string& source)
        : _h(handler)
        , _source(source)
    {
    }

    // Room for about `rows` rows up front: the lists grow to a million entries for large databases.
    void Reserve(std::size_t rows)
    {
        _h.allClipNames.reserve(rows);
        _h.allFrames.reserve(rows);
        _h.allClipFrameCounts.reserve(rows);
        _h.allStates.reserve(rows);
        _h.allPoses.reserve(rows);
        _h.allPoints.reserve(rows);
        _clipIndex.reserve(rows);
        _rowRun.reserve(rows);
    }

    // Reads the whole lines at the front of `text`, and with `last` (the text runs to the file's end) the rest too;
    // gives the bytes read, or npos on an error, which `error` then holds. A line the piece cuts off is left for
    // the next piece, which starts with it.
    std::size_t Read(std::string_view text, bool last)
    {
        std::size_t pos = 0;
        if (!_started)
        {
            _started = true;
            if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            {
                pos = 3;
            }
        }
        const std::size_t size = text.size();
        const char* data = text.data();
        std::array<std::string_view, CSVHandler::columnCount> fields;
        constexpr int columnCount = CSVHandler::columnCount;
        while (pos < size)
        {
            std::string_view name;
            std::int32_t ints[intColumns] = {};
            float values[columnCount] = {};
            const char* cursor = data + pos;
            std::size_t i;
            const bool fast = _line > 0 && FastLine(cursor, data + size, name, ints, values);
            int fieldCount = columnCount;
            if (fast)
            {
                i = static_cast<std::size_t>(cursor - data);
            }
            else
            {
                // Split the line into its first 28 fields; whatever follows them up to the line end is ignored.
                fieldCount = 0;
                std::size_t fieldStart = pos;
                i = pos;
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
            }
            // A line that runs to the piece's end, or ends in a CR that may be half of a CR LF, waits for the rest.
            if (!last && (i >= size || (data[i] == '\r' && i + 1 >= size)))
            {
                return pos;
            }
            ++_line;
            // i is at the line end (or the text end): step over LF, CR or CR LF.
            pos = i;
            if (pos < size)
            {
                pos += (data[pos] == '\r' && pos + 1 < size && data[pos + 1] == '\n') ? 2 : 1;
            }
            if (_line == 1)
            {
                continue; // the header is skipped unread
            }
            if (!fast)
            {
                if (fieldCount < columnCount)
                {
                    return Fail(Where(_source, _line, fieldCount) + " is missing: the line has " +
                                std::to_string(fieldCount) + " fields, " + std::to_string(columnCount) + " are needed");
                }
                for (int c = 1; c < intColumns; ++c)
                {
                    if (!ParseInt(fields[static_cast<std::size_t>(c)], ints[c]))
                    {
                        return Fail(Where(_source, _line, c) + ": expected an int32, found " +
                                    Quote(fields[static_cast<std::size_t>(c)]));
                    }
                }
                for (int c = intColumns; c < columnCount; ++c)
                {
                    if (!ParseFloat(fields[static_cast<std::size_t>(c)], values[c]))
                    {
                        return Fail(Where(_source, _line, c) + ": expected a number, found " +
                                    Quote(fields[static_cast<std::size_t>(c)]));
                    }
                }
                name = fields[0];
            }
            AddRow(name, ints, values);
        }
        return pos;
    }

    // The database of the rows read, each entry with `trajPointsLength` points `trajStepSize` rows apart.
    bool Finish(int trajPointsLength, int trajStepSize, std::vector<FeatureVector>& out)
    {
        const std::int64_t rows = static_cast<std::int64_t>(_h.allPoses.size());
        if (rows == 0)
        {
            Fail(_source + ": no data rows after the header");
            return false;
        }
        const int points = trajPointsLength > 0 ? trajPointsLength : 0;
        out.reserve(static_cast<std::size_t>(rows));
        const std::vector<TrajectoryPoint>& allPoints = _h.allPoints;
        for (std::int64_t r = 0; r < rows; ++r)
        {
            const auto row = static_cast<std::size_t>(r);
            std::vector<TrajectoryPoint> trajectory(static_cast<std::size_t>(points));
            const Vector3 origin = allPoints[row].point;
            const RowFrame frame(allPoints[row].forward);
            for (int k = 0; k < points; ++k)
            {
                // In 64 bits: a large step times k must not wrap round into a valid row.
                const std::int64_t s = r + static_cast<std::int64_t>(k) * trajStepSize;
                if (s >= 0 && s < rows && _clipIndex[static_cast<std::size_t>(s)] == _clipIndex[row])
                {
                    const TrajectoryPoint& sample = allPoints[static_cast<std::size_t>(s)];
                    trajectory[static_cast<std::size_t>(k)] =
                        TrajectoryPoint(frame.Local(sample.point.x - origin.x, sample.point.z - origin.z),
                                        frame.Local(sample.forward.x, sample.forward.z));
                }
            }
            out.emplace_back(_h.allPoses[row], Trajectory(std::move(trajectory)), static_cast<std::int32_t>(r),
                             _runNames[static_cast<std::size_t>(_rowRun[row])], _h.allClipFrameCounts[row],
                             _h.allFrames[row], _h.allStates[row]);
        }
        return true;
    }

    std::string error;

private:
    std::size_t Fail(std::string message)
    {
        error = std::move(message);
        return std::string_view::npos;
    }

    void AddRow(std::string_view name, const std::int32_t* ints, const float* v)
    {
        if (_h.allClipNames.empty() || _h.allClipNames.back() != name)
        {
            auto [it, inserted] =
                _clipIndexByName.try_emplace(std::string(name), static_cast<int>(_clipIndexByName.size()));
            _clipIndex.push_back(it->second);
            _h.allClipNames.emplace_back(name);
            _runNames.push_back(std::make_shared<const std::string>(name));
        }
        else
        {
            _clipIndex.push_back(_clipIndex.back());
            _h.allClipNames.push_back(_h.allClipNames.back());
        }
        _rowRun.push_back(static_cast<int>(_runNames.size()) - 1);
        _h.allClipFrameCounts.push_back(ints[1]);
        _h.allFrames.push_back(ints[2]);
        _h.allStates.push_back(ints[3]);
        _h.allPoses.emplace_back(Vector3(v[4], 0, v[5]), Vector3(v[6], v[7], v[8]), Vector3(v[9], v[10], v[11]),
                                 Vector3(v[12], v[13], v[14]), Vector3(v[15], 0, v[16]), Vector3(v[17], v[18], v[19]),
                                 Vector3(v[20], v[21], v[22]), Vector3(v[23], v[24], v[25]));
        _h.allPoints.emplace_back(Vector3(v[4], 0, v[5]), Vector3(v[26], 0, v[27]));
    }

    CSVHandler& _h;
    const std::string& _source;
    // Lines read so far, the header included.
    int _line = 0;
    bool _started = false;
    // Per row, the clip name as a small number, so that building trajectories compares ints, not strings.
    std::vector<int> _clipIndex;
    std::unordered_map<std::string, int> _clipIndexByName;
    // One shared name per run of rows of a clip, which the entries of the run point to, and each row's run.
    std::vector<std::shared_ptr<const std::string>> _runNames;
    std::vector<int> _rowRun;
};

// Reads the feature file at `path` piece by piece into `reader`; false when the file cannot be read (nothing
// is read then), with `failed` set when the text had an error.
bool StreamFeatureFile(const std::string& path, RowReader& reader, bool& failed)
{
    failed = false;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (size < 0 || !file.seekg(0))
    {
        return false;
    }
    std::vector<char> buffer(CSVHandler::readPieceBytes);
    std::size_t held = 0;
    bool first = true;
    while (true)
    {
        file.read(buffer.data() + held, static_cast<std::streamsize>(buffer.size() - held));
        if (file.bad())
        {
            return false;
        }
        const auto got = static_cast<std::size_t>(file.gcount());
        const bool last = held + got < buffer.size();
        held += got;
        if (first)
        {
            // The lists are sized from the first piece's rows per byte, with a little to spare.
            first = false;
            const auto lines = static_cast<std::size_t>(std::count(buffer.data(), buffer.data() + held, '\n'));
            const double perByte = held > 0 ? static_cast<double>(lines) / static_cast<double>(held) : 0.0;
            reader.Reserve(last ? lines + 1
                                : static_cast<std::size_t>(perByte * static_cast<double>(size) * 1.02) + 16);
        }
        const std::size_t used = reader.Read(std::string_view(buffer.data(), held), last);
        if (used == std::string_view::npos)
        {
            failed = true;
            return true;
        }
        if (last)
        {
            return true;
        }
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
        if (held == buffer.size())
        {
            buffer.resize(buffer.size() * 2); // one line longer than a piece
        }
    }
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
    // The usual ".csv" file is read piece by piece; anything else (a missing file, another extension) goes through
    // the resource loader, which also names the resource in its error.
    std::string ignored;
    const std::optional<std::string> path =
        Platform::Resources::ResolvePath(std::string(resourceName) + ".csv", &ignored);
    if (path)
    {
        ClearColumns();
        const std::string source = resourceName;
        RowReader reader(*this, source);
        bool failed = false;
        std::vector<FeatureVector> database;
        if (StreamFeatureFile(*path, reader, failed))
        {
            if (failed || !reader.Finish(trajPointsLength, trajStepSize, database))
            {
                ClearColumns();
                Platform::Log::Error("MotionMatching: cannot load the animation database: " + reader.error);
                return {};
            }
            return database;
        }
    }
    // A missing or refused resource is logged by Resources itself, naming it.
    std::optional<std::string> text = Platform::Resources::LoadText(resourceName);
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
    RowReader reader(*this, source);
    reader.Reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    if (reader.Read(text, true) == std::string_view::npos ||
        !reader.Finish(trajPointsLength, trajStepSize, result.featureVectors))
    {
        ClearColumns();
        result.featureVectors.clear();
        result.error = std::move(reader.error);
    }
    return result;
}

} // namespace Wistmoor::MotionMatching
