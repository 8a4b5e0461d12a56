#pragma once

#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/reflection/method_arg.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Wistmoor::Platform
{

struct FieldReadContext;
class Reflector;

/// What an operation called by name takes.
enum class ArgKind
{
    None,
    Bool,
    Int,
    Float,
    String,
    Object,
};

const char* ArgKindName(ArgKind kind);

/// The kind of value a `MethodArg` holds.
ArgKind ArgKindOf(const MethodArg& arg);

/// A settings field that can be set from a scene or asset file.
struct FieldInfo
{
    std::string name;
    std::function<bool(Object&, const Json&, FieldReadContext&)> read;
};

/// A public operation that response lists, signals, animation events and messages call by name.
struct MethodInfo
{
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Object&, const MethodArg&)> invoke;
};

/// A float that animation clips may drive, such as a group's alpha or a light's intensity.
struct FloatPropertyInfo
{
    std::string name;
    std::function<float(Object&)> get;
    std::function<void(Object&, float)> set;
};

enum class TypeKind
{
    Component,
    Asset,
    Other,
};

/// Everything the engine knows of one registered type.
struct TypeInfo
{
    std::string name;
    TypeKind kind = TypeKind::Other;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Object>()> create;
    /// Replaces the field-by-field read for types with a file format of their own.
    std::function<bool(Object&, const Json&, FieldReadContext&)> customRead;
    std::vector<FieldInfo> fields;
    std::map<std::string, MethodInfo> methods;
    std::map<std::string, FloatPropertyInfo> floatProperties;

    const FieldInfo* FindField(const std::string& fieldName) const;

    const MethodInfo* FindMethod(const std::string& methodName) const;

    const FloatPropertyInfo* FindFloatProperty(const std::string& propertyName) const;
};

namespace Detail
{

template <class A>
struct ArgTraits;

template <>
struct ArgTraits<bool>
{
    static constexpr ArgKind kind = ArgKind::Bool;
};

template <>
struct ArgTraits<int>
{
    static constexpr ArgKind kind = ArgKind::Int;
};

template <>
struct ArgTraits<float>
{
    static constexpr ArgKind kind = ArgKind::Float;
};

template <>
struct ArgTraits<std::string>
{
    static constexpr ArgKind kind = ArgKind::String;
};

// clang-format off
template <class E>
    requires std::is_enum_v<E>
struct ArgTraits<E>
// clang-format on
{
    static constexpr ArgKind kind = ArgKind::Int;
};

// clang-format off
template <class T>
    requires std::is_base_of_v<Object, T>
struct ArgTraits<T*>
// clang-format on
{
    static constexpr ArgKind kind = ArgKind::Object;
};

/// Converts a by-name argument to a parameter; numbers convert between int, float and bool.
template <class A>
A ConvertArg(const MethodArg& arg)
{
    if constexpr (std::is_same_v<A, std::string>)
    {
        if (auto* s = std::get_if<std::string>(&arg))
        {
            return *s;
        }
        return {};
    }
    else if constexpr (std::is_pointer_v<A>)
    {
        if (auto* o = std::get_if<Object*>(&arg))
        {
            return dynamic_cast<A>(*o);
        }
        return nullptr;
    }
    else
    {
        using Number = std::conditional_t<std::is_enum_v<A>, int, A>;
        Number value{};
        if (auto* b = std::get_if<bool>(&arg))
        {
            value = static_cast<Number>(*b);
        }
        else if (auto* i = std::get_if<int>(&arg))
        {
            value = static_cast<Number>(*i);
        }
        else if (auto* f = std::get_if<float>(&arg))
        {
            value = static_cast<Number>(*f);
        }
        return static_cast<A>(value);
    }
}

template <class... A>
struct FirstArg
{
    using type = void;
};

template <class A>
struct FirstArg<A>
{
    using type = A;
};

// Laid out by hand: clang-format 14 cannot format concept bodies.
// clang-format off
template <class T>
concept HasReflect = requires(Reflector& r) { T::Reflect(r); };

// clang-format on

// Laid out by hand: clang-format 14 cannot format concept bodies.
// clang-format off
template <class T>
concept HasReadJson = requires(T& t, const Json& j, FieldReadContext& ctx) {
    {
        T::ReadJson(t, j, ctx)
    } -> std::convertible_to<bool>;
};

// clang-format on

} // namespace Detail

/// Collects the fields, operations and animatable floats of one type; types fill it in `static void
/// Reflect(Reflector&)`.
class Reflector
{
public:
    explicit Reflector(TypeInfo& info)
        : _info(info)
    {
    }

    /// A settings field read from files; members of base classes work too.
    template <class C, class F>
    Reflector& Field(const char* name, F C::*member);

    /// A public operation with no parameter or one bool, int, float, enum, text or object parameter.
    template <class C, class R, class... A>
    Reflector& Method(const char* name, R (C::*fn)(A...))
    {
        static_assert(sizeof...(A) <= 1, "operations called by name take at most one argument");
        AddMethod<C, R, A...>(name, fn);
        return *this;
    }

    template <class C, class R, class... A>
    Reflector& Method(const char* name, R (C::*fn)(A...) const)
    {
        static_assert(sizeof...(A) <= 1, "operations called by name take at most one argument");
        AddMethod<C, R, A...>(name, fn);
        return *this;
    }

    /// An operation given as a callable taking the object; for overloads and adapters.
    template <class C, class A = void>
    Reflector& MethodFn(const char* name, std::function<void(C&, const MethodArg&)> fn, ArgKind kind)
    {
        MethodInfo info{name, kind, [fn](Object& o, const MethodArg& a) { fn(static_cast<C&>(o), a); }};
        _info.methods[name] = std::move(info);
        return *this;
    }

    /// A float member that animation clips may drive.
    template <class C>
    Reflector& FloatProperty(const char* name, float C::*member)
    {
        _info.floatProperties[name] =
            FloatPropertyInfo{name, [member](Object& o) { return static_cast<C&>(o).*member; },
                              [member](Object& o, float v) { static_cast<C&>(o).*member = v; }};
        return *this;
    }

    /// A float that animation clips may drive through a getter and a setter.
    template <class C>
    Reflector& FloatProperty(const char* name, float (C::*getter)() const, void (C::*setter)(float))
    {
        _info.floatProperties[name] =
            FloatPropertyInfo{name, [getter](Object& o) { return (static_cast<C&>(o).*getter)(); },
                              [setter](Object& o, float v) { (static_cast<C&>(o).*setter)(v); }};
        return *this;
    }

    TypeInfo& info() { return _info; }

private:
    template <class C, class R, class... A, class Fn>
    void AddMethod(const char* name, Fn fn)
    {
        MethodInfo info;
        info.name = name;
        if constexpr (sizeof...(A) == 0)
        {
            info.arg = ArgKind::None;
            info.invoke = [fn](Object& o, const MethodArg&) { (static_cast<C&>(o).*fn)(); };
        }
        else
        {
            using Param = std::remove_cvref_t<typename Detail::FirstArg<A...>::type>;
            info.arg = Detail::ArgTraits<Param>::kind;
            info.invoke = [fn](Object& o, const MethodArg& a)
            { (static_cast<C&>(o).*fn)(Detail::ConvertArg<Param>(a)); };
        }
        _info.methods[name] = std::move(info);
    }

    TypeInfo& _info;
};

/// The registry of component and asset types, filled by static registration at start-up.
class TypeRegistry
{
public:
    static TypeRegistry& Instance();

    template <class T>
    bool RegisterComponent(const char* name)
    {
        return Register<T>(name, TypeKind::Component);
    }

    template <class T>
    bool RegisterAsset(const char* name)
    {
        return Register<T>(name, TypeKind::Asset);
    }

    /// Registers a type that is neither component nor asset but has operations called by name (the game object).
    template <class T>
    bool RegisterOther(const char* name)
    {
        return Register<T>(name, TypeKind::Other);
    }

    const TypeInfo* Find(const std::string& name) const;

    const TypeInfo* Find(std::type_index type) const;

    /// The registered type of an object, or of its nearest registered base; null when none.
    const TypeInfo* Of(const Object& object) const;

    /// Every registered name of a kind, sorted; for "did you mean" messages.
    std::vector<std::string> Names(TypeKind kind) const;

    /// Registers names for an enum so that files may give "Loop" as well as 0.
    template <class E>
    void RegisterEnumNames(std::vector<std::pair<std::string, int>> names)
    {
        _enumNames[typeid(E)] = std::move(names);
    }

    const std::vector<std::pair<std::string, int>>* EnumNames(std::type_index type) const;

private:
    template <class T>
    bool Register(const char* name, TypeKind kind)
    {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->kind = kind;
        info->type = typeid(T);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        {
            info->create = [] { return std::unique_ptr<Object>(new T()); };
        }
        Reflector reflector(*info);
        if constexpr (Detail::HasReflect<T>)
        {
            T::Reflect(reflector);
        }
        if constexpr (Detail::HasReadJson<T>)
        {
            info->customRead = [](Object& o, const Json& j, FieldReadContext& ctx)
            { return T::ReadJson(static_cast<T&>(o), j, ctx); };
        }
        return Add(std::move(info));
    }

    bool Add(std::unique_ptr<TypeInfo> info);

    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> _byName;
    std::unordered_map<std::type_index, TypeInfo*> _byType;
    std::unordered_map<std::type_index, std::vector<std::pair<std::string, int>>> _enumNames;
};

/// Calls an operation by name on an object; false (and nothing called) when its type has no such operation.
bool InvokeMethod(Object& target, const std::string& method, const MethodArg& arg = {});

} // namespace Wistmoor::Platform

/// Registers a component type under its own (unqualified) name; use once in the type's .cpp, in its namespace.
#define WISTMOOR_REGISTER_COMPONENT(Type)                                                                              \
    [[maybe_unused]] static const bool wistmoorRegistered##Type =                                                      \
        ::Wistmoor::Platform::TypeRegistry::Instance().RegisterComponent<Type>(#Type)

/// Registers an asset type under its own (unqualified) name; use once in the type's .cpp, in its namespace.
#define WISTMOOR_REGISTER_ASSET(Type)                                                                                  \
    [[maybe_unused]] static const bool wistmoorRegistered##Type =                                                      \
        ::Wistmoor::Platform::TypeRegistry::Instance().RegisterAsset<Type>(#Type)

#include "platform/reflection/field_codec.h"

namespace Wistmoor::Platform
{

template <class C, class F>
Reflector& Reflector::Field(const char* name, F C::*member)
{
    FieldInfo info;
    info.name = name;
    info.read = [member](Object& o, const Json& j, FieldReadContext& ctx)
    { return FieldCodec<F>::Read(j, static_cast<C&>(o).*member, ctx); };
    _info.fields.push_back(std::move(info));
    return *this;
}

} // namespace Wistmoor::Platform
