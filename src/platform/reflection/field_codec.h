#pragma once

#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Wistmoor::Platform
{

const std::vector<std::pair<std::string, int>>* RegisteredEnumNames(std::type_index type);

/// The type a link field wants.
struct LinkTarget
{
    std::type_index type;
    /// True when the object is of the wanted type.
    bool (*accepts)(Object&);
};

/// Turns the links of a file ("obj:ID", "obj:ID/Type", "obj:ID/child/path", "asset:NAME") into objects.
class LinkResolver
{
public:
    virtual ~LinkResolver() = default;

    /// The object a link names, or null with `error` saying why.
    virtual Object* ResolveLink(const std::string& link, std::string& error) = 0;

    /// An object of the wanted type that stands for `found`, which is of another type (a scene gives a game object's
    /// component, or a component's game object); null with `error` saying why. By default there is none.
    virtual Object* ConvertLink(Object& found, const LinkTarget& wanted, std::string& error);
};

/// Where a field is being read, for messages that name the file, the object and the field.
struct FieldReadContext
{
    LinkResolver* resolver = nullptr;
    /// "resources/scenes/a.json: object 'guard1', component Enemy"
    std::string where;
    /// "wayPoints[1]" — the field being read, with its indices.
    std::string path;
    std::string error;

    /// Records the first error (later ones would only echo it) and returns false.
    bool Fail(const std::string& what)
    {
        if (error.empty())
        {
            error = where + (path.empty() ? std::string() : ": field '" + path + "'") + ": " + what;
        }
        return false;
    }

    /// Fails with "expected WHAT, found KIND".
    bool Expected(const char* what, const Json& found)
    {
        return Fail(std::string("expected ") + what + ", found " + JsonKindName(found));
    }
};

/// Appends a member or index to the context's field path for the scope of a nested read.
class FieldPathScope
{
public:
    FieldPathScope(FieldReadContext& ctx, const std::string& part)
        : _ctx(ctx)
        , _previous(ctx.path)
    {
        if (part.empty() || part[0] == '[' || ctx.path.empty())
        {
            ctx.path += part;
        }
        else
        {
            ctx.path += "." + part;
        }
    }

    ~FieldPathScope() { _ctx.path = _previous; }

    FieldPathScope(const FieldPathScope&) = delete;
    FieldPathScope& operator=(const FieldPathScope&) = delete;

private:
    FieldReadContext& _ctx;
    std::string _previous;
};

/// Converts a resolved link target to the type a field wants; the resolver converts what is not of that type.
template <class T>
T* LinkCast(Object* found, LinkResolver& resolver, std::string& error)
{
    if (found == nullptr)
    {
        return nullptr;
    }
    if constexpr (std::is_same_v<T, Object>)
    {
        return found;
    }
    else
    {
        if (auto* t = dynamic_cast<T*>(found))
        {
            return t;
        }
        const LinkTarget wanted{typeid(T), [](Object& o) { return dynamic_cast<T*>(&o) != nullptr; }};
        return dynamic_cast<T*>(resolver.ConvertLink(*found, wanted, error));
    }
}

template <class T, class Enable = void>
struct FieldCodec;

namespace Detail
{

// Laid out by hand: clang-format 14 cannot format concept bodies.
// clang-format off
template <class T>
concept HasReadField = requires(const Json& j, T& t, FieldReadContext& ctx) {
    {
        T::ReadField(j, t, ctx)
    } -> std::convertible_to<bool>;
};

// clang-format on

bool ReadFloats(const Json& j, float* out, int count, const char* const* names, int required, FieldReadContext& ctx,
                const char* what);

} // namespace Detail

template <>
struct FieldCodec<bool>
{
    static bool Read(const Json& j, bool& out, FieldReadContext& ctx)
    {
        if (j.is_boolean())
        {
            out = j.get<bool>();
            return true;
        }
        if (j.is_number_integer() && (j.get<std::int64_t>() == 0 || j.get<std::int64_t>() == 1))
        {
            out = j.get<std::int64_t>() == 1;
            return true;
        }
        return ctx.Expected("true or false", j);
    }
};

// clang-format off
template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct FieldCodec<I>
// clang-format on
{
    static bool Read(const Json& j, I& out, FieldReadContext& ctx)
    {
        double v;
        if (j.is_number_integer())
        {
            v = static_cast<double>(j.get<std::int64_t>());
        }
        else if (j.is_number_unsigned())
        {
            v = static_cast<double>(j.get<std::uint64_t>());
        }
        else if (j.is_number_float() && std::floor(j.get<float>()) == j.get<float>())
        {
            v = j.get<float>();
        }
        else
        {
            return ctx.Expected("a whole number", j);
        }
        if (v < static_cast<double>(std::numeric_limits<I>::min()) ||
            v > static_cast<double>(std::numeric_limits<I>::max()))
        {
            return ctx.Fail("the number is out of range");
        }
        out = static_cast<I>(v);
        return true;
    }
};

// clang-format off
template <class F>
    requires std::is_floating_point_v<F>
struct FieldCodec<F>
// clang-format on
{
    static bool Read(const Json& j, F& out, FieldReadContext& ctx)
    {
        if (!j.is_number())
        {
            return ctx.Expected("a number", j);
        }
        out = j.get<F>();
        return true;
    }
};

template <>
struct FieldCodec<std::string>
{
    static bool Read(const Json& j, std::string& out, FieldReadContext& ctx)
    {
        if (!j.is_string())
        {
            return ctx.Expected("a text", j);
        }
        out = j.get<std::string>();
        return true;
    }
};

// clang-format off
template <class E>
    requires std::is_enum_v<E>
struct FieldCodec<E>
// clang-format on
{
    static bool Read(const Json& j, E& out, FieldReadContext& ctx)
    {
        if (j.is_string())
        {
            if (const auto* names = RegisteredEnumNames(typeid(E)))
            {
                std::string known;
                for (const auto& [name, value] : *names)
                {
                    if (name == j.get<std::string>())
                    {
                        out = static_cast<E>(value);
                        return true;
                    }
                    known += (known.empty() ? "" : ", ") + name;
                }
                return ctx.Fail("unknown value \"" + j.get<std::string>() + "\"; expected one of " + known);
            }
        }
        std::underlying_type_t<E> raw{};
        if (!FieldCodec<std::underlying_type_t<E>>::Read(j, raw, ctx))
        {
            return false;
        }
        out = static_cast<E>(raw);
        return true;
    }
};

template <>
struct FieldCodec<Vector2>
{
    static bool Read(const Json& j, Vector2& out, FieldReadContext& ctx)
    {
        static const char* const names[] = {"x", "y"};
        float v[2] = {out.x, out.y};
        if (!Detail::ReadFloats(j, v, 2, names, 2, ctx, "[x, y]"))
        {
            return false;
        }
        out = Vector2(v[0], v[1]);
        return true;
    }
};

template <>
struct FieldCodec<Vector3>
{
    static bool Read(const Json& j, Vector3& out, FieldReadContext& ctx)
    {
        static const char* const names[] = {"x", "y", "z"};
        float v[3] = {out.x, out.y, out.z};
        if (!Detail::ReadFloats(j, v, 3, names, 3, ctx, "[x, y, z]"))
        {
            return false;
        }
        out = Vector3(v[0], v[1], v[2]);
        return true;
    }
};

template <>
struct FieldCodec<Vector4>
{
    static bool Read(const Json& j, Vector4& out, FieldReadContext& ctx)
    {
        static const char* const names[] = {"x", "y", "z", "w"};
        float v[4] = {out.x, out.y, out.z, out.w};
        if (!Detail::ReadFloats(j, v, 4, names, 4, ctx, "[x, y, z, w]"))
        {
            return false;
        }
        out = Vector4(v[0], v[1], v[2], v[3]);
        return true;
    }
};

/// A rotation is Euler angles in degrees [x, y, z], or a quaternion [x, y, z, w] or {"x","y","z","w"}.
template <>
struct FieldCodec<Quaternion>
{
    static bool Read(const Json& j, Quaternion& out, FieldReadContext& ctx);
};

/// A colour is [r, g, b] or [r, g, b, a] from 0 to 1, {"r","g","b","a"}, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color>
{
    static bool Read(const Json& j, Color& out, FieldReadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>>
{
    static bool Read(const Json& j, std::vector<T>& out, FieldReadContext& ctx)
    {
        if (!j.is_array())
        {
            return ctx.Expected("an array", j);
        }
        std::vector<T> items(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
        {
            FieldPathScope scope(ctx, "[" + std::to_string(i) + "]");
            if (!FieldCodec<T>::Read(j[i], items[i], ctx))
            {
                return false;
            }
        }
        out = std::move(items);
        return true;
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>>
{
    static bool Read(const Json& j, std::array<T, N>& out, FieldReadContext& ctx)
    {
        if (!j.is_array() || j.size() != N)
        {
            return ctx.Fail("expected an array of " + std::to_string(N) + " items");
        }
        for (std::size_t i = 0; i < N; ++i)
        {
            FieldPathScope scope(ctx, "[" + std::to_string(i) + "]");
            if (!FieldCodec<T>::Read(j[i], out[i], ctx))
            {
                return false;
            }
        }
        return true;
    }
};

/// A link is "obj:ID", "obj:ID/Type", "obj:ID/child/path", "asset:NAME" or null (no link).
template <class T>
struct FieldCodec<Ref<T>>
{
    static bool Read(const Json& j, Ref<T>& out, FieldReadContext& ctx)
    {
        if (j.is_null())
        {
            out.reset();
            return true;
        }
        if (!j.is_string())
        {
            return ctx.Expected("a link such as \"obj:ID\" or \"asset:NAME\"", j);
        }
        if (ctx.resolver == nullptr)
        {
            return ctx.Fail("links cannot be used here");
        }
        std::string error;
        Object* found = ctx.resolver->ResolveLink(j.get<std::string>(), error);
        if (found == nullptr)
        {
            return ctx.Fail(error);
        }
        T* target = LinkCast<T>(found, *ctx.resolver, error);
        if (target == nullptr)
        {
            return ctx.Fail("\"" + j.get<std::string>() + "\": " + error);
        }
        out = Ref<T>(target);
        return true;
    }
};

/// Types with a format of their own provide `static bool ReadField(const Json&, T&, FieldReadContext&)`.
// clang-format off
template <class T>
    requires Detail::HasReadField<T>
struct FieldCodec<T>
// clang-format on
{
    static bool Read(const Json& j, T& out, FieldReadContext& ctx) { return T::ReadField(j, out, ctx); }
};

namespace Detail
{

/// Reads the members of a plain settings record that lists them in `VisitFields`.
class RecordFieldReader
{
public:
    RecordFieldReader(const Json& j, FieldReadContext& ctx)
        : _json(j)
        , _ctx(ctx)
    {
    }

    template <class M>
    void operator()(const char* name, M& member)
    {
        if (!_ok)
        {
            return;
        }
        auto it = _json.find(name);
        if (it == _json.end())
        {
            return;
        }
        ++_used;
        FieldPathScope scope(_ctx, name);
        _ok = FieldCodec<M>::Read(*it, member, _ctx);
    }

    bool ok() const { return _ok; }

    std::size_t used() const { return _used; }

private:
    const Json& _json;
    FieldReadContext& _ctx;
    bool _ok = true;
    std::size_t _used = 0;
};

/// Collects the member names of a record, to name the unknown ones in an error.
class RecordFieldNames
{
public:
    template <class M>
    void operator()(const char* name, M&)
    {
        names.emplace_back(name);
    }

    std::vector<std::string> names;
};

} // namespace Detail

/// Plain settings records (lists of way points, sound actions) declare their members with `VisitFields`.
// clang-format off
template <class T>
    requires(!Detail::HasReadField<T> && requires(T& t, Detail::RecordFieldReader& r) { t.VisitFields(r); })
struct FieldCodec<T>
// clang-format on
{
    static bool Read(const Json& j, T& out, FieldReadContext& ctx)
    {
        if (!j.is_object())
        {
            return ctx.Expected("an object", j);
        }
        T copy = out;
        Detail::RecordFieldReader reader(j, ctx);
        copy.VisitFields(reader);
        if (!reader.ok())
        {
            return false;
        }
        if (reader.used() != j.size())
        {
            Detail::RecordFieldNames names;
            copy.VisitFields(names);
            for (const auto& [key, value] : j.items())
            {
                bool known = false;
                for (const auto& n : names.names)
                {
                    known = known || n == key;
                }
                if (!known)
                {
                    return ctx.Fail("unknown member '" + key + "'");
                }
            }
        }
        out = std::move(copy);
        return true;
    }
};

} // namespace Wistmoor::Platform
