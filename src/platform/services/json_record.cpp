#include "platform/services/json_record.h"

namespace Wistmoor::Platform::JsonRecordDetail
{

//--- Writing ---------------------------------------------------------------------------------------------------------

void AppendString(std::string& out, std::string_view text)
{
    // Through Json for the escaping; DumpJson replaces invalid UTF-8 instead of throwing.
    out += DumpJson(Json(std::string(text)));
}

void AppendFloat(std::string& out, float value)
{
    // Json holds floats, so it prints the shortest text that reads back as the same float.
    out += DumpJson(Json(value));
}

void AppendDouble(std::string& out, double value)
{
    // The stock json type holds doubles: the shortest text for the double, not for the float it would narrow to.
    out += nlohmann::json(value).dump();
}

void AppendInteger(std::string& out, std::int64_t value)
{
    out += std::to_string(value);
}

void AppendInteger(std::string& out, std::uint64_t value)
{
    out += std::to_string(value);
}

//--- Reading ---------------------------------------------------------------------------------------------------------

// The text parsed a second time with doubles, only when a record has a double member with a fraction: Json holds
// floats, which would cut a double to seven digits.
struct ReadContext::DoubleTree
{
    nlohmann::ordered_json root;
    bool parsed = false;
    bool ok = false;
};

ReadContext::ReadContext(std::string_view text, const std::string& where)
    : _text(text)
    , _where(where)
{
}

ReadContext::~ReadContext() = default;

void ReadContext::PushMember(const std::string& name)
{
    _steps.push_back(Step{name, 0, false});
}

void ReadContext::PushIndex(std::size_t index)
{
    _steps.push_back(Step{std::string(), index, true});
}

void ReadContext::Pop()
{
    _steps.pop_back();
}

bool ReadContext::Fail(const std::string& what)
{
    if (!_error.empty())
    {
        return false;
    }
    std::string path;
    for (const Step& step : _steps)
    {
        if (step.isIndex)
        {
            path += "[" + std::to_string(step.index) + "]";
        }
        else
        {
            path += (path.empty() ? "" : ".") + step.member;
        }
    }
    _error = _where + (path.empty() ? std::string() : ": member '" + path + "'") + ": " + what;
    return false;
}

bool ReadContext::Expected(const char* what, const Json& found)
{
    return Fail(std::string("expected ") + what + ", found " + JsonKindName(found));
}

const double* ReadContext::DoubleValue()
{
    if (_doubles == nullptr)
    {
        _doubles = std::make_unique<DoubleTree>();
    }
    if (!_doubles->parsed)
    {
        _doubles->parsed = true;
        _doubles->root = nlohmann::ordered_json::parse(_text.begin(), _text.end(), nullptr, false);
        _doubles->ok = !_doubles->root.is_discarded();
    }
    // The same path that led to the member in the Json tree leads to it here: both trees come from one text.
    const nlohmann::ordered_json* node = _doubles->ok ? &_doubles->root : nullptr;
    for (const Step& step : _steps)
    {
        if (node == nullptr)
        {
            break;
        }
        if (step.isIndex)
        {
            node = node->is_array() && step.index < node->size() ? &(*node)[step.index] : nullptr;
        }
        else
        {
            auto found = node->is_object() ? node->find(step.member) : node->end();
            node = node->is_object() && found != node->end() ? &*found : nullptr;
        }
    }
    if (node == nullptr || !node->is_number())
    {
        Fail("the number could not be read at double precision");
        return nullptr;
    }
    _double = node->get<double>();
    return &_double;
}

bool ReadInteger(ReadContext& ctx, const Json& json, std::int64_t min, std::uint64_t max, std::int64_t& asSigned,
                 std::uint64_t& asUnsigned)
{
    auto outOfRange = [&](const std::string& found)
    {
        return ctx.Fail("the integer " + found + " is out of range (" + std::to_string(min) + " to " +
                        std::to_string(max) + ")");
    };
    // nlohmann keeps non-negative integers as unsigned and negative ones as signed.
    if (json.is_number_unsigned())
    {
        std::uint64_t value = json.get<std::uint64_t>();
        if (value > max)
        {
            return outOfRange(std::to_string(value));
        }
        asUnsigned = value;
        asSigned = value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? static_cast<std::int64_t>(value)
                       : 0;
        return true;
    }
    if (json.is_number_integer())
    {
        std::int64_t value = json.get<std::int64_t>();
        if (value < min)
        {
            return outOfRange(std::to_string(value));
        }
        asSigned = value;
        return true;
    }
    if (json.is_number_float())
    {
        float value = json.get<float>();
        // 2.0 is a fine count; 2.5 is a designer's typo or the wrong member.
        if (!std::isfinite(value) || std::trunc(value) != value)
        {
            return ctx.Fail("expected an integer, found " + DumpJson(json));
        }
        double wide = value;
        // max + 1 is a power of two and exact as a double, where max itself may round up.
        if (wide < static_cast<double>(min) || wide >= static_cast<double>(max) + 1.0)
        {
            return outOfRange(DumpJson(json));
        }
        if (wide < 0)
        {
            asSigned = static_cast<std::int64_t>(wide);
        }
        else
        {
            asUnsigned = static_cast<std::uint64_t>(wide);
            asSigned = wide < 9223372036854775808.0 ? static_cast<std::int64_t>(wide) : 0;
        }
        return true;
    }
    return ctx.Expected("an integer", json);
}

bool ReadFloat(ReadContext& ctx, const Json& json, float& value)
{
    if (!json.is_number())
    {
        return ctx.Expected("a number", json);
    }
    float read = json.get<float>();
    if (!std::isfinite(read))
    {
        return ctx.Fail("the number " + DumpJson(json) + " is out of range for a float");
    }
    value = read;
    return true;
}

const Json* ParseRecordText(std::string_view text, const std::string& where, Json& storage, std::string& error)
{
    JsonParseResult parsed = ParseJson(text, where);
    if (!parsed.ok())
    {
        error = parsed.error;
        return nullptr;
    }
    if (!parsed.value.is_object())
    {
        // Point at the value itself, past any leading blank lines.
        std::size_t line = 1;
        std::size_t column = 1;
        for (char c : text)
        {
            if (c == '\n')
            {
                ++line;
                column = 1;
            }
            else if (c == ' ' || c == '\t' || c == '\r')
            {
                ++column;
            }
            else
            {
                break;
            }
        }
        error = where + ":" + std::to_string(line) + ":" + std::to_string(column) + ": expected a JSON object, found " +
                JsonKindName(parsed.value);
        return nullptr;
    }
    storage = std::move(parsed.value);
    return &storage;
}

} // namespace Wistmoor::Platform::JsonRecordDetail
