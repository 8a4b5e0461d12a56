#pragma once

#include "platform/core/json.h"
#include "platform/math/math.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Wistmoor::Platform
{

/// The outcome of reading a record: on failure `error` names the record, the member and what was expected.
struct RecordResult
{
    bool ok = true;
    std::string error;
};

/// The members of a value type that is not a record itself, listed the way a record's VisitFields lists them.
/// Specialise it (with `defined = true` and a static `Visit(T&, V&)`) to store another plain type in records.
template <class T>
struct JsonRecordFields
{
    static constexpr bool defined = false;
};

template <>
struct JsonRecordFields<Vector2>
{
    static constexpr bool defined = true;

    template <class V>
    static void Visit(Vector2& value, V& v)
    {
        v("x", value.x);
        v("y", value.y);
    }
};

template <>
struct JsonRecordFields<Vector3>
{
    static constexpr bool defined = true;

    template <class V>
    static void Visit(Vector3& value, V& v)
    {
        v("x", value.x);
        v("y", value.y);
        v("z", value.z);
    }
};

template <>
struct JsonRecordFields<Vector4>
{
    static constexpr bool defined = true;

    template <class V>
    static void Visit(Vector4& value, V& v)
    {
        v("x", value.x);
        v("y", value.y);
        v("z", value.z);
        v("w", value.w);
    }
};

template <>
struct JsonRecordFields<Quaternion>
{
    static constexpr bool defined = true;

    template <class V>
    static void Visit(Quaternion& value, V& v)
    {
        v("x", value.x);
        v("y", value.y);
        v("z", value.z);
        v("w", value.w);
    }
};

template <>
struct JsonRecordFields<Color>
{
    static constexpr bool defined = true;

    template <class V>
    static void Visit(Color& value, V& v)
    {
        v("r", value.r);
        v("g", value.g);
        v("b", value.b);
        v("a", value.a);
    }
};

namespace JsonRecordDetail
{

struct ProbeVisitor
{
    template <class N, class M>
    void operator()(const N&, M&)
    {
    }
};

template <class T>
concept HasVisitFields = requires(T& record, ProbeVisitor& v)
{
    record.VisitFields(v);
};

template <class T>
concept IsRecord = HasVisitFields<T> || JsonRecordFields<T>::defined;

template <class T>
struct IsVector : std::false_type
{
};

template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type
{
};

template <class T>
inline constexpr bool AlwaysFalse = false;

template <class T, class V>
void VisitRecord(T& record, V& v)
{
    if constexpr (HasVisitFields<T>)
    {
        record.VisitFields(v);
    }
    else
    {
        JsonRecordFields<T>::Visit(record, v);
    }
}

//--- Writing ---------------------------------------------------------------------------------------------------------

void AppendString(std::string& out, std::string_view text);
void AppendFloat(std::string& out, float value);
void AppendDouble(std::string& out, double value);
void AppendInteger(std::string& out, std::int64_t value);
void AppendInteger(std::string& out, std::uint64_t value);

template <class T>
void WriteValue(std::string& out, const T& value);

struct Writer
{
    std::string& out;
    bool first = true;

    template <class N, class M>
    void operator()(const N& name, M& member)
    {
        if (!first)
        {
            out += ',';
        }
        first = false;
        AppendString(out, name);
        out += ':';
        WriteValue(out, member);
    }
};

template <class T>
void WriteValue(std::string& out, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        out += value ? "true" : "false";
    }
    else if constexpr (std::is_enum_v<T>)
    {
        WriteValue(out, static_cast<std::underlying_type_t<T>>(value));
    }
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
    {
        AppendInteger(out, static_cast<std::int64_t>(value));
    }
    else if constexpr (std::is_integral_v<T>)
    {
        AppendInteger(out, static_cast<std::uint64_t>(value));
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        AppendFloat(out, value);
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        AppendDouble(out, value);
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        AppendString(out, value);
    }
    else if constexpr (IsVector<T>::value)
    {
        out += '[';
        bool first = true;
        for (const auto& element : value)
        {
            if (!first)
            {
                out += ',';
            }
            first = false;
            WriteValue(out, static_cast<const typename T::value_type&>(element));
        }
        out += ']';
    }
    else if constexpr (IsRecord<T>)
    {
        out += '{';
        Writer writer{out};
        // VisitFields hands out non-const references; the writer only reads through them.
        VisitRecord(const_cast<T&>(value), writer);
        out += '}';
    }
    else
    {
        static_assert(AlwaysFalse<T>, "JsonRecord cannot store this member type; use bool, an integer, an enum, "
                                      "float, double, std::string, a math type, a record or a std::vector of them");
    }
}

//--- Reading ---------------------------------------------------------------------------------------------------------

/// Where the reader is, for messages and for finding a double member's full-precision value.
class ReadContext
{
public:
    ReadContext(std::string_view text, const std::string& where);
    ~ReadContext();

    void PushMember(const std::string& name);
    void PushIndex(std::size_t index);
    void Pop();

    /// Records the first error ("where: member 'a.b[2]': what") and returns false.
    bool Fail(const std::string& what);

    /// Fails with "expected WHAT, found KIND".
    bool Expected(const char* what, const Json& found);

    /// The current value at full double precision; null (with the error recorded) if it cannot be found.
    const double* DoubleValue();

    bool failed() const { return !_error.empty(); }

    const std::string& error() const { return _error; }

private:
    struct Step
    {
        std::string member;
        std::size_t index = 0;
        bool isIndex = false;
    };

    struct DoubleTree;

    std::string_view _text;
    const std::string& _where;
    std::vector<Step> _steps;
    std::string _error;
    std::unique_ptr<DoubleTree> _doubles;
    double _double = 0.0;
};

/// Reads an integer within [min, max], accepting a float only if it is integral; sets `asSigned` when the value
/// fits an int64 and `asUnsigned` when it is not negative.
bool ReadInteger(ReadContext& ctx, const Json& json, std::int64_t min, std::uint64_t max, std::int64_t& asSigned,
                 std::uint64_t& asUnsigned);

bool ReadFloat(ReadContext& ctx, const Json& json, float& value);

template <class T>
bool ReadValue(ReadContext& ctx, const Json& json, T& value);

struct Reader
{
    ReadContext& ctx;
    const Json& object;

    template <class N, class M>
    void operator()(const N& name, M& member)
    {
        if (ctx.failed())
        {
            return;
        }
        std::string key(name);
        auto found = object.find(key);
        // A member missing from the text keeps the value the record already has.
        if (found == object.end())
        {
            return;
        }
        ctx.PushMember(key);
        if (ReadValue(ctx, *found, member))
        {
            ctx.Pop();
        }
    }
};

template <class T>
bool ReadValue(ReadContext& ctx, const Json& json, T& value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        if (!json.is_boolean())
        {
            return ctx.Expected("true or false", json);
        }
        value = json.template get<bool>();
        return true;
    }
    else if constexpr (std::is_enum_v<T>)
    {
        std::underlying_type_t<T> underlying{};
        if (!ReadValue(ctx, json, underlying))
        {
            return false;
        }
        value = static_cast<T>(underlying);
        return true;
    }
    else if constexpr (std::is_integral_v<T>)
    {
        std::int64_t asSigned = 0;
        std::uint64_t asUnsigned = 0;
        if (!ReadInteger(ctx, json, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                         static_cast<std::uint64_t>(std::numeric_limits<T>::max()), asSigned, asUnsigned))
        {
            return false;
        }
        value = std::is_signed_v<T> ? static_cast<T>(asSigned) : static_cast<T>(asUnsigned);
        return true;
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return ReadFloat(ctx, json, value);
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        if (!json.is_number())
        {
            return ctx.Expected("a number", json);
        }
        if (json.is_number_unsigned())
        {
            value = static_cast<double>(json.template get<std::uint64_t>());
            return true;
        }
        if (json.is_number_integer())
        {
            value = static_cast<double>(json.template get<std::int64_t>());
            return true;
        }
        const double* full = ctx.DoubleValue();
        if (full == nullptr)
        {
            return false;
        }
        value = *full;
        return true;
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        if (!json.is_string())
        {
            return ctx.Expected("a string", json);
        }
        value = json.template get_ref<const std::string&>();
        return true;
    }
    else if constexpr (IsVector<T>::value)
    {
        if (!json.is_array())
        {
            return ctx.Expected("an array", json);
        }
        // The array in the text gives the whole list; each element starts from its default value.
        T elements;
        elements.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i)
        {
            typename T::value_type element{};
            ctx.PushIndex(i);
            if (!ReadValue(ctx, json[i], element))
            {
                return false;
            }
            ctx.Pop();
            elements.push_back(std::move(element));
        }
        value = std::move(elements);
        return true;
    }
    else if constexpr (IsRecord<T>)
    {
        if (!json.is_object())
        {
            return ctx.Expected("an object", json);
        }
        Reader reader{ctx, json};
        VisitRecord(value, reader);
        return !ctx.failed();
    }
    else
    {
        static_assert(AlwaysFalse<T>, "JsonRecord cannot read this member type; use bool, an integer, an enum, "
                                      "float, double, std::string, a math type, a record or a std::vector of them");
        return false;
    }
}

/// Parses `text` and checks that it is one object; on failure returns null with the error set.
const Json* ParseRecordText(std::string_view text, const std::string& where, Json& storage, std::string& error);

} // namespace JsonRecordDetail

/// Plain records (types with `template <class V> void VisitFields(V& v)` calling `v("name", member)` per member) to
/// and from one JSON object.
class JsonRecord
{
public:
    /// One compact object, members in the order VisitFields lists them, floats in the shortest form that reads back
    /// the same value (0.1f as 0.1, 2.0f as 2.0). A NaN or infinity, which JSON cannot hold, is written as null.
    template <class T>
    static std::string ToJson(const T& record)
    {
        static_assert(JsonRecordDetail::IsRecord<T>, "JsonRecord::ToJson needs a type with VisitFields");
        std::string out;
        JsonRecordDetail::WriteValue(out, record);
        return out;
    }

    /// Reads `text` into `record`. Members missing from the text keep their values and unknown members are ignored;
    /// on failure the record is left exactly as it was and the error names `where` and the member. Double members
    /// keep their full precision within a float's range of magnitude (the text is read through Json first).
    template <class T>
    static RecordResult FromJson(std::string_view text, T& record, const std::string& where)
    {
        static_assert(JsonRecordDetail::IsRecord<T>, "JsonRecord::FromJson needs a type with VisitFields");
        RecordResult result;
        try
        {
            Json storage;
            const Json* object = JsonRecordDetail::ParseRecordText(text, where, storage, result.error);
            if (object == nullptr)
            {
                result.ok = false;
                return result;
            }
            // Into a copy, so that a failure halfway leaves the caller's record untouched.
            T copy = record;
            JsonRecordDetail::ReadContext ctx(text, where);
            if (!JsonRecordDetail::ReadValue(ctx, *object, copy))
            {
                result.ok = false;
                result.error = ctx.error();
                return result;
            }
            record = std::move(copy);
        }
        catch (const std::exception& e)
        {
            result.ok = false;
            result.error = where + ": could not read the record: " + e.what();
        }
        return result;
    }
};

} // namespace Wistmoor::Platform
