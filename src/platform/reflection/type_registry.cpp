/*
 * Keeps the process-wide table of reflected types and answers lookups by name, by C++ type or by
 * live object. Registration builds a TypeInfo and passes it to Add, which files it under both its
 * name and its type. InvokeMethod goes from an object to its TypeInfo, then to the named method,
 * and runs the callable stored there. A failed lookup gives null, so callers must test the result.
 */
#include "platform/reflection/type_registry.h"

#include "platform/core/log.h"

#include <algorithm>

namespace Wistmoor::Platform
{

const char* ArgKindName(ArgKind kind)
{
    switch (kind)
    {
        case ArgKind::None:
            return "nothing";
        case ArgKind::Bool:
            return "a bool";
        case ArgKind::Int:
            return "a whole number";
        case ArgKind::Float:
            return "a number";
        case ArgKind::String:
            return "a text";
        case ArgKind::Object:
            return "an object link";
    }
    return "nothing";
}

ArgKind ArgKindOf(const MethodArg& arg)
{
    // The case numbers are positions in the MethodArg variant, so reordering its alternatives
    // means changing them here too: std::string sits at index 4, hence String.
    switch (arg.index())
    {
        case 1:
            return ArgKind::Bool;
        case 2:
            return ArgKind::Int;
        case 3:
            return ArgKind::Float;
        case 4:
            return ArgKind::String;
        case 5:
            return ArgKind::Object;
        default:
            return ArgKind::None;
    }
}

const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const
{
    for (const FieldInfo& f : fields)
    {
        if (f.name == fieldName)
        {
            return &f;
        }
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& methodName) const
{
    auto it = methods.find(methodName);
    return it == methods.end() ? nullptr : &it->second;
}

const FloatPropertyInfo* TypeInfo::FindFloatProperty(const std::string& propertyName) const
{
    auto it = floatProperties.find(propertyName);
    return it == floatProperties.end() ? nullptr : &it->second;
}

TypeRegistry& TypeRegistry::Instance()
{
    // Built on the first call, so static registrations in other source files can use it whatever
    // order they run in.
    static TypeRegistry registry;
    return registry;
}

bool TypeRegistry::Add(std::unique_ptr<TypeInfo> info)
{
    // A duplicate is turned away before either map changes, so the first registration stays in
    // force.
    if (_byName.count(info->name) != 0)
    {
        Log::Error("TypeRegistry: the type name \"" + info->name + "\" is registered twice; rename one of them.");
        return false;
    }
    // _byType borrows the pointer that _byName owns; it has to be taken before the move below
    // empties info.
    _byType[info->type] = info.get();
    _byName[info->name] = std::move(info);
    return true;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const
{
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const
{
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Of(const Object& object) const
{
    // typeid on a polymorphic reference gives the dynamic type, so the key is the object's
    // concrete class, not Object.
    return Find(std::type_index(typeid(object)));
}

std::vector<std::string> TypeRegistry::Names(TypeKind kind) const
{
    std::vector<std::string> names;
    for (const auto& [name, info] : _byName)
    {
        if (info->kind == kind)
        {
            names.push_back(name);
        }
    }
    // The hash map iterates in no particular order.
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::pair<std::string, int>>* TypeRegistry::EnumNames(std::type_index type) const
{
    auto it = _enumNames.find(type);
    return it == _enumNames.end() ? nullptr : &it->second;
}

const std::vector<std::pair<std::string, int>>* RegisteredEnumNames(std::type_index type)
{
    return TypeRegistry::Instance().EnumNames(type);
}

bool InvokeMethod(Object& target, const std::string& method, const MethodArg& arg)
{
    const TypeInfo* info = TypeRegistry::Instance().Of(target);
    const MethodInfo* m = info != nullptr ? info->FindMethod(method) : nullptr;
    if (m == nullptr)
    {
        return false;
    }
    // True means the operation was found and run, not that the argument fitted: for one added
    // through Reflector::Method, a text given to a float parameter arrives as 0.
    m->invoke(target, arg);
    return true;
}

} // namespace Wistmoor::Platform
