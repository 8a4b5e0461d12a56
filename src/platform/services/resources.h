#pragma once

#include <optional>
#include <string>

namespace Wistmoor::Platform
{

/// Text resources by name below the resources folder. Names are relative, use '/', and are refused (with an Error
/// naming them) when empty, absolute, or containing "..", a backslash or a NUL character.
class Resources
{
public:
    /// Uses `path` as the resources folder from now on; "" goes back to finding it automatically (see Root()).
    static void SetRoot(std::string path);

    /// The folder set with SetRoot(), else $WISTMOOR_RESOURCES, else the first existing `resources` folder in the
    /// working directory or beside the executable, else the folder the build was configured with ("resources" when
    /// there is none).
    static std::string Root();

    /// The whole text of a resource named without extension ("MotionMatching/AnimData" reads
    /// "MotionMatching/AnimData.csv"), trying .txt, .json, .csv, .obj and .bytes in that order; a name that already
    /// ends in one of these is read as it is. A refused or missing name logs an Error naming it and gives nullopt.
    static std::optional<std::string> LoadText(const std::string& name);

    /// The full path of an existing file or folder below the root for loaders that open it themselves (no extension
    /// search). On failure gives nullopt and sets `*error`, or logs the Error when `error` is null.
    static std::optional<std::string> ResolvePath(const std::string& relativePath, std::string* error);
};

} // namespace Wistmoor::Platform
