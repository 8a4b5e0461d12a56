#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Wistmoor::Platform
{

/// The JSON value used for scene files, assets and records: members keep their order, numbers are 32-bit floats so
/// that a float prints in the shortest form that reads back the same value (0.1f prints as 0.1).
using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

/// The result of parsing a JSON text: the value, or an error naming the source, line and column.
struct JsonParseResult
{
    Json value;
    std::string error;

    bool ok() const { return error.empty(); }
};

/// Parses text; `source` names the file or record in the error ("resources/scenes/a.json:3:14: ...").
JsonParseResult ParseJson(std::string_view text, const std::string& source);

/// Writes compactly, members in their stored order.
std::string DumpJson(const Json& value);

/// "object", "array", "string", "number", "boolean" or "null": for messages that say what was found.
const char* JsonKindName(const Json& value);

} // namespace Wistmoor::Platform
