/*
 * Checks how resource names become files under a root folder, which names are refused, and where
 * the root itself comes from. For each test the fixture writes a new temporary tree, collects
 * logged errors through a hook and points Resources at the tree, then undoes all of it afterwards.
 * An explicit root comes first, then the environment variable, then a resources folder in the
 * working directory. The tests of that order change the environment and working directory of the
 * whole process, so they put them back before they end.
 */
#include "platform/core/log.h"
#include "platform/services/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace Wistmoor::Platform;
namespace fs = std::filesystem;

namespace
{

class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wistmoor-resources-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so the pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        _root = _folder / "resources";
        Write("MotionMatching/AnimData.csv", "frame,x\n0,1\n");
        Write("plain.txt", "plain text");
        // These two share a stem so that a lookup without an extension has to choose between them.
        Write("both.txt", "from txt");
        Write("both.json", "from json");
        Write("scenes/level.json", "{}");
        Write("mesh.obj", "v 0 0 0");
        // The explicit length keeps the leading NUL; without it the string would end before its
        // first byte.
        Write("blob.bytes", std::string("\x00\x01\xff", 3));
        Write("empty.txt", "");
        // A folder sits exactly where the .txt lookup goes first, so the search must check for a
        // regular file and move on to .json.
        fs::create_directories(_root / "shadowed.txt");
        Write("shadowed.json", "the file, not the folder");
        // Something to reach if a name could leave the folder.
        std::ofstream(_folder / "outside.txt") << "secret";

        Log::SetStderrEnabled(false);
        // The hook captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed. Other log types are ignored.
        _hook = Log::AddHook(
            [this](const std::string& message, const std::string&, LogType type)
            {
                if (type == LogType::Error)
                {
                    _errors.push_back(message);
                }
            });
        Resources::SetRoot(_root.string());
    }

    void TearDown() override
    {
        Resources::SetRoot("");
        Log::RemoveHook(_hook);
        Log::SetStderrEnabled(true);
        std::error_code ec;
        // This overload reports failure through ec and does not throw, so a failed cleanup cannot
        // break the test.
        fs::remove_all(_folder, ec);
    }

    // Creates missing parent folders, so names may be nested. Binary mode keeps the bytes exactly
    // as given.
    void Write(const std::string& name, const std::string& content)
    {
        fs::path path = _root / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    fs::path _folder;
    fs::path _root;
    std::vector<std::string> _errors;
    int _hook = 0;
};

// The refusals every lookup shares; each name would reach a real file or folder if it were let through.
struct Refusal
{
    std::string name;
    // The quoted form in which the error must show the name, with a NUL spelled out as \0.
    const char* shown;
    const char* label;
};

const std::vector<Refusal>& Refusals()
{
    // The last name has a length of 10: five letters, the NUL and four more characters. Without
    // that length it would shrink to "plain", which is a real resource.
    static const std::vector<Refusal> refusals = {
        {"", "''", "empty"},
        {"/etc/hostname", "'/etc/hostname'", "absolute"},
        {"../outside", "'../outside'", "leaves the folder"},
        {"scenes/../../outside.txt", "'scenes/../../outside.txt'", "leaves the folder further in"},
        {"scenes/..", "'scenes/..'", "ends in .."},
        {"scenes\\level", "'scenes\\level'", "backslash"},
        {std::string("plain\0.txt", 10), "'plain\\0.txt'", "NUL"},
    };
    return refusals;
}

} // namespace

TEST_F(ResourcesTest, ANameWithoutExtensionFindsTheFirstKnownExtension)
{
    struct Case
    {
        const char* name;
        std::string expected;
        const char* label;
    };

    const Case cases[] = {
        {"MotionMatching/AnimData", "frame,x\n0,1\n", "csv in a subfolder"},
        {"plain", "plain text", "txt"},
        {"both", "from txt", ".txt is tried before .json"},
        {"scenes/level", "{}", "json"},
        {"scenes/level.json", "{}", "named with its extension"},
        {"mesh", "v 0 0 0", "obj"},
        {"blob", std::string("\x00\x01\xff", 3), "bytes, read byte for byte"},
        {"empty", "", "an empty resource is still a resource"},
        {"shadowed", "the file, not the folder", "a folder named like a resource is skipped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::optional<std::string> text = Resources::LoadText(c.name);
        // Presence is checked apart from content, because an empty file must give an empty string
        // and not a missing value.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.expected);
    }
    // Extensions that were tried without a match on the way to a hit must not be logged.
    EXPECT_TRUE(_errors.empty());
}

TEST_F(ResourcesTest, AMissingResourceLogsOneErrorNamingIt)
{
    EXPECT_FALSE(Resources::LoadText("scenes/nowhere").has_value());
    // Several extensions are tried, but the failure counts as one error.
    ASSERT_EQ(_errors.size(), 1u);
    EXPECT_NE(_errors[0].find("'scenes/nowhere'"), std::string::npos) << _errors[0];
}

TEST_F(ResourcesTest, NamesThatCouldLeaveTheFolderAreRefusedByEveryLookup)
{
    for (const Refusal& r : Refusals())
    {
        SCOPED_TRACE(r.label);
        // The list lasts for the whole test, so it is emptied to count the errors of this name
        // alone.
        _errors.clear();
        EXPECT_FALSE(Resources::LoadText(r.name).has_value());
        ASSERT_EQ(_errors.size(), 1u);
        EXPECT_NE(_errors[0].find(r.shown), std::string::npos) << _errors[0];

        std::string error;
        EXPECT_FALSE(Resources::ResolvePath(r.name, &error).has_value());
        EXPECT_NE(error.find(r.shown), std::string::npos) << error;
        // The one error is still the one from LoadText above.
        EXPECT_EQ(_errors.size(), 1u) << "an error handed back is not logged as well";
    }
}

TEST_F(ResourcesTest, ResolvePathGivesTheFullPathWithoutSearchingExtensions)
{
    std::string error;
    std::optional<std::string> path = Resources::ResolvePath("scenes/level.json", &error);
    ASSERT_TRUE(path.has_value()) << error;
    EXPECT_EQ(fs::path(*path), _root / "scenes/level.json");

    // LoadText finds this same name by adding .json; ResolvePath takes names literally and fails.
    EXPECT_FALSE(Resources::ResolvePath("scenes/level", &error).has_value());
    EXPECT_NE(error.find("'scenes/level'"), std::string::npos) << error;

    EXPECT_FALSE(Resources::ResolvePath("scenes/level", nullptr).has_value());
    // With no string to receive the error it is logged. A count of one also shows that the failure
    // before it, which had a string, was not.
    ASSERT_EQ(_errors.size(), 1u);
}

TEST_F(ResourcesTest, AnExplicitRootWinsOverTheEnvironment)
{
    const char* saved = std::getenv("WISTMOOR_RESOURCES");
    // The value is copied because setenv may invalidate the pointer from getenv. The optional
    // keeps an unset variable apart from an empty one.
    std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("WISTMOOR_RESOURCES", (_root / "scenes").c_str(), 1);

    // The root from SetUp is still in force, so the variable is ignored until that root is
    // cleared.
    EXPECT_EQ(Resources::Root(), _root.string());
    Resources::SetRoot("");
    EXPECT_EQ(Resources::Root(), (_root / "scenes").string());
    EXPECT_EQ(Resources::LoadText("level"), std::optional<std::string>("{}"));

    if (previous)
    {
        setenv("WISTMOOR_RESOURCES", previous->c_str(), 1);
    }
    else
    {
        unsetenv("WISTMOOR_RESOURCES");
    }
}

TEST_F(ResourcesTest, AResourcesFolderInTheWorkingDirectoryComesAfterTheEnvironment)
{
    const char* saved = std::getenv("WISTMOOR_RESOURCES");
    std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    const fs::path workingFolder = fs::current_path();
    // Both sources that rank higher are removed, so the working directory decides.
    Resources::SetRoot("");
    unsetenv("WISTMOOR_RESOURCES");

    fs::current_path(_folder);
    // Compares the folders themselves and not their spelling, since the temporary path may run
    // through a symbolic link.
    EXPECT_TRUE(fs::equivalent(Resources::Root(), _root)) << Resources::Root();
    EXPECT_TRUE(fs::path(Resources::Root()).is_absolute()) << "stays right when the working directory changes";
    setenv("WISTMOOR_RESOURCES", (_root / "scenes").c_str(), 1);
    EXPECT_EQ(Resources::Root(), (_root / "scenes").string());
    unsetenv("WISTMOOR_RESOURCES");
    // A working directory without a resources folder is not a resources folder itself.
    fs::current_path(_root / "scenes");
    // Searching back from 0 matches only at the start, so this demands a root that does not lie in
    // the temporary folder.
    EXPECT_NE(Resources::Root().rfind(_folder.string(), 0), 0u) << Resources::Root();

    // The process must leave the temporary tree before TearDown deletes it.
    fs::current_path(workingFolder);
    // The variable is already unset at this point, so only an earlier value needs restoring.
    if (previous)
    {
        setenv("WISTMOOR_RESOURCES", previous->c_str(), 1);
    }
}
