/*
 * Turns JSON text into values and back, reporting parse failures as text in the result instead of
 * letting the library's exceptions out. A failed parse leaves the value null and fills the error,
 * which is what ok() tests.
 */
#include "platform/core/json.h"

namespace Wistmoor::Platform
{

namespace
{

// nlohmann reports a byte offset; designers read lines and columns.
std::string LineAndColumn(std::string_view text, std::size_t offset)
{
    // Columns count bytes, so a multi-byte UTF-8 character advances by more than one. For "{", a
    // newline, a space and "x", offset 3 gives 2:2.
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
        {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

} // namespace

JsonParseResult ParseJson(std::string_view text, const std::string& source)
{
    JsonParseResult result;
    try
    {
        result.value = Json::parse(text.begin(), text.end());
    }
    catch (const nlohmann::json::parse_error& e)
    {
        // This handler must come before the std::exception one, which would also match but has no
        // byte position.
        std::string what = e.what();
        // Drop nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 2: " preamble.
        auto colon = what.find(": ");
        std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
        // The library counts bytes from 1, while LineAndColumn wants the number of bytes before
        // the error.
        std::size_t offset = e.byte == 0 ? 0 : e.byte - 1;
        result.error = source + ":" + LineAndColumn(text, offset) + ": malformed JSON: " + reason;
    }
    catch (const std::exception& e)
    {
        // Takes the library's other errors, such as a number too large for a float.
        result.error = source + ": malformed JSON: " + e.what();
    }
    return result;
}

std::string DumpJson(const Json& value)
{
    // Invalid UTF-8 is written as the replacement character; the default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char* JsonKindName(const Json& value)
{
    switch (value.type())
    {
        case Json::value_t::object:
            return "object";
        case Json::value_t::array:
            return "array";
        case Json::value_t::string:
            return "string";
        case Json::value_t::boolean:
            return "boolean";
        case Json::value_t::null:
            return "null";
        case Json::value_t::discarded:
            return "nothing";
        default:
            // Signed, unsigned and float numbers are separate types in the library but share one
            // name here.
            return "number";
    }
}

} // namespace Wistmoor::Platform
