#include "platform/services/resources.h"

#include "platform/core/log.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

namespace Wistmoor::Platform
{

namespace
{

namespace fs = std::filesystem;

// In the order they are tried: a name that exists as both "a.txt" and "a.json" reads the .txt.
constexpr std::array<const char*, 5> Extensions = {".txt", ".json", ".csv", ".obj", ".bytes"};

struct RootState
{
    std::mutex mutex;
    std::string explicitRoot;
};

RootState& State()
{
    static RootState state;
    return state;
}

// A name with a NUL would end the message early; show it instead.
std::string Printable(const std::string& name)
{
    std::string printable;
    for (char c : name)
    {
        printable += c == '\0' ? std::string("\\0") : std::string(1, c);
    }
    return printable;
}

// Names come from scene files and assets that designers and players can edit, so a name must not be able to reach
// outside the folder. The rules are lexical and strict: "a..b" is refused too, rather than reasoning about which
// dots are safe.
std::string RefusalReason(const std::string& name)
{
    if (name.empty())
    {
        return "the name is empty";
    }
    if (name.find('\0') != std::string::npos)
    {
        return "names cannot contain a NUL character";
    }
    if (name.front() == '/')
    {
        return "names are relative to the resources folder, not absolute";
    }
    if (name.find("..") != std::string::npos)
    {
        return "names cannot contain \"..\"";
    }
    if (name.find('\\') != std::string::npos)
    {
        return "names use '/', not a backslash";
    }
    return std::string();
}

bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool HasKnownExtension(const std::string& name)
{
    for (const char* extension : Extensions)
    {
        std::string ext = extension;
        if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        {
            return true;
        }
    }
    return false;
}

std::string ExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

} // namespace

void Resources::SetRoot(std::string path)
{
    RootState& state = State();
    std::lock_guard lock(state.mutex);
    state.explicitRoot = std::move(path);
}

std::string Resources::Root()
{
    {
        RootState& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.explicitRoot.empty())
        {
            return state.explicitRoot;
        }
    }
    const char* fromEnvironment = std::getenv("WISTMOOR_RESOURCES");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
    {
        return fromEnvironment;
    }
    // A copied tree, run from its own top folder, reads its own resources rather than those of the tree the binary
    // was built in.
    std::error_code cwdError;
    const fs::path fromWorkingFolder = fs::current_path(cwdError) / "resources";
    if (!cwdError && fs::is_directory(fromWorkingFolder, cwdError))
    {
        return fromWorkingFolder.string();
    }
    // An installed game carries its resources beside the executable.
    std::string exeFolder = ExecutableFolder();
    if (!exeFolder.empty())
    {
        fs::path beside = fs::path(exeFolder) / "resources";
        std::error_code ec;
        if (fs::is_directory(beside, ec))
        {
            return beside.string();
        }
    }
#ifdef WISTMOOR_RESOURCE_DIR
    return WISTMOOR_RESOURCE_DIR;
#else
    return "resources";
#endif
}

std::optional<std::string> Resources::ResolvePath(const std::string& relativePath, std::string* error)
{
    auto fail = [&](const std::string& message) -> std::optional<std::string>
    {
        if (error != nullptr)
        {
            *error = message;
        }
        else
        {
            Log::Error(message);
        }
        return std::nullopt;
    };
    std::string reason = RefusalReason(relativePath);
    if (!reason.empty())
    {
        return fail("Resources: refused the path '" + Printable(relativePath) + "': " + reason);
    }
    std::string root = Root();
    fs::path full = fs::path(root) / relativePath;
    std::error_code ec;
    if (!fs::exists(full, ec))
    {
        return fail("Resources: no file '" + relativePath + "' under '" + root + "'");
    }
    return full.string();
}

std::optional<std::string> Resources::LoadText(const std::string& name)
{
    std::string reason = RefusalReason(name);
    if (!reason.empty())
    {
        Log::Error("Resources: refused the resource name '" + Printable(name) + "': " + reason);
        return std::nullopt;
    }
    std::string root = Root();
    fs::path base = fs::path(root) / name;
    fs::path found;
    if (HasKnownExtension(name) && IsFile(base))
    {
        found = base;
    }
    else
    {
        for (const char* extension : Extensions)
        {
            fs::path candidate = base;
            candidate += extension;
            if (IsFile(candidate))
            {
                found = candidate;
                break;
            }
        }
    }
    if (found.empty())
    {
        Log::Error("Resources: no resource '" + name + "' (.txt, .json, .csv, .obj or .bytes) under '" + root + "'");
        return std::nullopt;
    }
    std::ifstream file(found, std::ios::binary);
    std::string text;
    if (file.is_open())
    {
        // Byte for byte: .bytes resources are not text, and an empty resource is still a resource.
        // One sized read: the animation database is tens of megabytes.
        std::ostringstream buffer;
        buffer << file.rdbuf();
        text = std::move(buffer).str();
    }
    if (!file.is_open() || file.bad())
    {
        Log::Error("Resources: cannot read the resource '" + name + "' from '" + found.string() + "'");
        return std::nullopt;
    }
    return text;
}

} // namespace Wistmoor::Platform
