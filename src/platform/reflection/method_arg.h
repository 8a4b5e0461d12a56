#pragma once

#include <string>
#include <variant>

namespace Wistmoor::Platform
{

class Object;

/// An argument for an operation called by name: nothing, a bool, an int, a float, a text or an object.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

} // namespace Wistmoor::Platform
