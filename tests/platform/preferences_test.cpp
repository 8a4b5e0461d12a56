/*
 * Tests a typed key-value store kept in a SQLite file: how values read back, how deletes and
 * transactions behave, and what survives a reopen, a new process or a kill. The fixture gives each
 * test a fresh temporary folder and collects logged errors in `_errors`, so a test can check that
 * an operation reported one or none. For the restart and kill tests, `RunChild` starts this same
 * binary with a mode and a path in environment variables, and the disabled test at the end reads
 * them and plays the child. The parent closes its own store before it starts the child.
 */
#include "platform/core/log.h"
#include "platform/services/preferences.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of `environ` to the program that uses it.
extern char** environ;

using namespace Wistmoor::Platform;
namespace fs = std::filesystem;

namespace
{

// This name is a prefix of the next one, so the single prefix check in `RunChild` drops inherited
// copies of both.
constexpr const char* ChildModeVariable = "WISTMOOR_PREFERENCES_CHILD";
constexpr const char* ChildPathVariable = "WISTMOOR_PREFERENCES_CHILD_PATH";

class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wistmoor-preferences-XXXXXX").string();
        // `mkdtemp` replaces the X characters in place, so it needs a writable buffer, and
        // `pattern` holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        _path = (_folder / "preferences.db").string();
        // Errors that tests cause on purpose stay out of the output; the hook still receives them.
        Log::SetStderrEnabled(false);
        _hook = Log::AddHook(
            [this](const std::string& message, const std::string&, LogType type)
            {
                if (type == LogType::Error)
                {
                    _errors.push_back(message);
                }
            });
    }

    void TearDown() override
    {
        // The hook captures `this`, so it has to go before the fixture is destroyed.
        Log::RemoveHook(_hook);
        Log::SetStderrEnabled(true);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(_folder, ec);
    }

    fs::path _folder;
    std::string _path;
    std::vector<std::string> _errors;
    int _hook = 0;
};

// The restart and kill tests run this test binary again as a child, filtered to the entry point at the end of this
// file. Exec rather than a bare fork: the child starts from a fresh process image, so nothing it reads can come from
// the parent's memory, and no lock that another thread of the parent held at the fork can hang it. Returns the raw
// wait status.
int RunChild(const std::string& mode, const std::string& path)
{
    // Everything that allocates memory is prepared here, before the fork.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        std::string entry = *variable;
        // gtest's own variables could shard the child's only test away or overwrite the parent's report.
        if (entry.rfind("GTEST_", 0) != 0 && entry.rfind(ChildModeVariable, 0) != 0)
        {
            environment.push_back(entry);
        }
    }
    environment.push_back(std::string(ChildModeVariable) + "=" + mode);
    environment.push_back(std::string(ChildPathVariable) + "=" + path);
    // The pointers are taken only once `environment` is complete: another push_back could move the
    // strings and leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment)
    {
        envp.push_back(entry.data());
    }
    // `execve` finds the end of the list by its null pointer.
    envp.push_back(nullptr);
    // On Linux this link leads to the running binary, whatever the working directory or the name
    // it was started by.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=PreferencesChildProcess.*";
    // The child's test has the DISABLED_ prefix, so the filter alone would not run it.
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};

    pid_t child = fork();
    if (child == 0)
    {
        // Only async-signal-safe calls between fork and exec.
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
        {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execve(program.c_str(), argv, envp.data());
        // Reached only when `execve` fails. `_exit` skips the exit handlers and the output buffers
        // copied from the parent, and a caller that expects status 0 sees 127 instead.
        _exit(127);
    }
    int status = 0;
    // Waiting here means the child has ended, and let go of the file, before the caller opens it.
    if (child < 0 || waitpid(child, &status, 0) != child)
    {
        ADD_FAILURE() << "could not start the child process";
        return -1;
    }
    return status;
}

// Binary mode keeps every byte as it is. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Puts an environment variable back when the scope ends, also when a test leaves early. Create it
// before the first change, because the constructor is what records the old value.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const char* name)
        : _name(name)
    {
        if (const char* value = std::getenv(name))
        {
            // Copied, because a later `setenv` may overwrite or free the text that `getenv`
            // returned.
            _saved = value;
        }
    }

    ~ScopedEnvironment()
    {
        if (_saved)
        {
            setenv(_name, _saved->c_str(), 1);
        }
        else
        {
            unsetenv(_name);
        }
    }

    // Null removes the variable, so a test can tell "not set" from "set to something".
    void Set(const char* value)
    {
        if (value != nullptr)
        {
            setenv(_name, value, 1);
        }
        else
        {
            unsetenv(_name);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char* _name;
    // Has no value when the variable was not set, and the destructor then removes it instead of
    // setting it to an empty text.
    std::optional<std::string> _saved;
};

} // namespace

TEST_F(PreferencesTest, MissingKeysReadAsZeroOrEmptyOrTheGivenDefault)
{
    Preferences prefs("");
    EXPECT_EQ(prefs.GetInt("missing"), 0);
    EXPECT_EQ(prefs.GetFloat("missing"), 0.0f);
    EXPECT_EQ(prefs.GetString("missing"), "");
    // With a default given, a missing key returns that default and not zero or an empty string.
    EXPECT_EQ(prefs.GetInt("missing", 7), 7);
    EXPECT_EQ(prefs.GetFloat("missing", 0.25f), 0.25f);
    EXPECT_EQ(prefs.GetString("missing", "none"), "none");
    EXPECT_FALSE(prefs.HasKey("missing"));
}

TEST_F(PreferencesTest, ValuesComeBackExactly)
{
    Preferences prefs(":memory:");
    prefs.SetInt("min", std::numeric_limits<int>::min());
    prefs.SetInt("max", std::numeric_limits<int>::max());
    prefs.SetFloat("tenth", 0.1f);
    // The smallest denormal would turn into 0 if it were flushed or written with too few digits.
    prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    prefs.SetFloat("negativeZero", -0.0f);
    // The text is joined from pieces because a single C string would end at the NUL. It also holds
    // quotes, a newline and non-ASCII bytes.
    std::string awkward = std::string("caf\xc3\xa9 \"quoted\"\n") + '\0' + "end";
    prefs.SetString("awkward", awkward);
    prefs.SetString("empty", "");

    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(prefs.GetFloat("tenth"), 0.1f);
    EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    // -0.0f == 0.0f is true, so only the sign bit shows that the sign was kept. The positive
    // default makes a lost key fail as well.
    EXPECT_TRUE(std::signbit(prefs.GetFloat("negativeZero", 1.0f)));
    EXPECT_EQ(prefs.GetString("awkward"), awkward);
    // A stored empty string is a value, so the default must not take its place.
    EXPECT_EQ(prefs.GetString("empty", "default"), "");
    EXPECT_TRUE(prefs.HasKey("empty"));

    // Writing another type under a used key replaces both the value and its type, so the int read
    // below falls back to -1.
    prefs.SetString("max", "now a string");
    EXPECT_EQ(prefs.GetString("max"), "now a string");
    EXPECT_EQ(prefs.GetInt("max", -1), -1);
}

TEST_F(PreferencesTest, AKeyReadAsAnotherTypeGivesTheDefault)
{
    Preferences prefs("");
    prefs.SetInt("int", 5);
    prefs.SetFloat("float", 2.5f);
    prefs.SetString("string", "12");

    struct Case
    {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
    };

    // Nothing is converted: the string "12" does not read as the int 12, nor the int 5 as 5.0.
    // Each row has its stored value in one column and the defaults in the others.
    const Case cases[] = {
        {"int", 5, -1.0f, "default"},
        {"float", -1, 2.5f, "default"},
        {"string", -1, -1.0f, "12"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs.GetInt(c.key, -1), c.asInt);
        EXPECT_EQ(prefs.GetFloat(c.key, -1.0f), c.asFloat);
        EXPECT_EQ(prefs.GetString(c.key, "default"), c.asString);
        // The key exists whatever type is asked for, so a default alone does not prove that a key
        // is missing.
        EXPECT_TRUE(prefs.HasKey(c.key));
    }
}

TEST_F(PreferencesTest, TryGetIntTellsADamagedIntFromAMissingOne)
{
    {
        Preferences prefs(_path);
        prefs.SetInt("big", 1);
        prefs.SetString("text", "12");
        prefs.SetInt("fine", -4);
    }
    // Only a hand-edited or damaged file holds an int beyond 32 bits.
    const std::string edit =
        "sqlite3 '" + _path + "' \"UPDATE preferences SET value = 4294967297 WHERE key = 'big'\" 2>&1";
    // The store was closed above, so the tool edits a file that nobody holds open. 4294967297 is
    // 2^32 + 1: cut to 32 bits it would read as 1, the very value stored before, and the damage
    // would go unnoticed.
    ASSERT_EQ(std::system(edit.c_str()), 0) << "needs the sqlite3 tool";
    Preferences prefs(_path);
    int value = 7;
    EXPECT_FALSE(prefs.TryGetInt("big", value));
    EXPECT_FALSE(prefs.TryGetInt("text", value));
    // Both failed reads leave the output untouched.
    EXPECT_EQ(value, 7);
    EXPECT_EQ(prefs.GetInt("big"), 0) << "a plain read still gives the default";
    EXPECT_TRUE(prefs.TryGetInt("fine", value));
    EXPECT_EQ(value, -4);
    // A missing key is not a failure: the call succeeds and hands out the default.
    EXPECT_TRUE(prefs.TryGetInt("missing", value, 3));
    EXPECT_EQ(value, 3);
}

TEST_F(PreferencesTest, KeysThatLookLikeSqlArePlainKeys)
{
    Preferences prefs("");
    const std::vector<std::string> keys = {
        "'; DROP TABLE preferences; --",    // would end a spliced string literal
        "\" OR 1=1 --",                     // would end a spliced identifier
        "%",                                // a LIKE wildcard
        "_",                                // another LIKE wildcard
        "",                                 // the empty key is a key
        "a",                                // a prefix of the next one
        std::string("a\0b", 3),             // would be cut at the NUL by a C string
        "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87", // not ASCII
    };
    // All keys are written before the first one is read, each with its own number, so two keys
    // that fell together would show. If the key with the NUL were cut to "a", then "a" would read
    // 7 instead of 6.
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        prefs.SetInt(keys[i], static_cast<int>(i) + 1);
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(prefs.GetInt(keys[i]), static_cast<int>(i) + 1);
    }
    // "%" and "_" are wildcards only to LIKE: deleting them removes nothing else.
    prefs.DeleteKey("%");
    prefs.DeleteKey("_");
    EXPECT_FALSE(prefs.HasKey("%"));
    // "a" is the sixth key, hence 6. As a LIKE pattern, "_" would match this one-character key and
    // delete it.
    EXPECT_EQ(prefs.GetInt("a"), 6);
    EXPECT_EQ(prefs.GetInt(keys[0]), 1);
    EXPECT_TRUE(_errors.empty());
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAllRemoveValues)
{
    Preferences prefs("");
    prefs.SetInt("a", 1);
    prefs.SetString("b", "two");
    prefs.DeleteKey("a");
    // Deleting a key that does not exist is not an error, as the empty `_errors` below confirms.
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(prefs.GetString("b"), "two");
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_TRUE(_errors.empty());
}

TEST_F(PreferencesTest, ValuesSurviveClosingAndReopeningTheFile)
{
    {
        Preferences prefs(_path);
        EXPECT_EQ(prefs.Path(), _path);
        prefs.SetInt("level", 4);
        prefs.SetFloat("volume", 0.8f);
        prefs.SetString("name", "Wren");
    }
    Preferences reopened(_path);
    EXPECT_EQ(reopened.GetInt("level"), 4);
    EXPECT_EQ(reopened.GetFloat("volume"), 0.8f);
    EXPECT_EQ(reopened.GetString("name"), "Wren");
    // Bytes 18 and 19 of the header are 2 in a database in WAL mode.
    std::string header = ReadFile(_path).substr(0, 20);
    // Stops the test here if the file is too short, since the next lines index into the header.
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
    EXPECT_TRUE(_errors.empty());
}

TEST_F(PreferencesTest, ValuesSurviveARestartOfTheProcess)
{
    {
        Preferences prefs(_path);
        prefs.SetInt("fromParent", 11);
    }
    // The child checks the parent's value (its exit status says whether it matched), then writes its own.
    int status = RunChild("write", _path);
    // The exit code means something only after a normal exit, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);

    Preferences prefs(_path);
    // The child wrote the first three values one by one and the last two in a transaction; both
    // ways must reach the file.
    EXPECT_EQ(prefs.GetInt("level"), 7);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.35f);
    EXPECT_EQ(prefs.GetString("name"), "Wren");
    EXPECT_EQ(prefs.GetInt("checkpoint"), 3);
    EXPECT_EQ(prefs.GetString("scene"), "Marsh");
    EXPECT_TRUE(_errors.empty());
}

TEST_F(PreferencesTest, AProcessKilledMidTransactionLeavesThePreviousValuesWhole)
{
    {
        Preferences prefs(_path);
        prefs.SetInt("level", 3);
        prefs.SetString("name", "Wren");
        prefs.SetFloat("volume", 0.5f);
    }
    int status = RunChild("kill", _path);
    // A child that exits by itself, for instance because a check failed or the exec did, does not
    // count as killed.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The child wrote more than SQLite's page cache holds, so uncommitted pages had already reached the log on disk
    // when it died: recovery has to set them aside, not just find nothing.
    std::error_code ec;
    EXPECT_GT(fs::file_size(_path + "-wal", ec), 1000000u) << ec.message();

    Preferences prefs(_path);
    // The child had set the level to 99 in its open transaction; the committed 3 has to come back.
    EXPECT_EQ(prefs.GetInt("level"), 3);
    EXPECT_EQ(prefs.GetString("name"), "Wren");
    EXPECT_EQ(prefs.GetFloat("volume"), 0.5f);
    EXPECT_FALSE(prefs.HasKey("checkpoint"));
    // The first and the last of the 200 chunks stand for the whole range.
    EXPECT_FALSE(prefs.HasKey("chunk0"));
    EXPECT_FALSE(prefs.HasKey("chunk199"));
    // The dead child must not leave a lock or a half-open transaction that blocks new writes.
    prefs.SetInt("level", 4);
    EXPECT_EQ(prefs.GetInt("level"), 4);
    EXPECT_TRUE(_errors.empty());
}

TEST_F(PreferencesTest, ATransactionCommitsItsWritesTogether)
{
    Preferences writer(_path);
    // A second store on the same file sees only what has been committed, which makes it the
    // witness for the checks below.
    Preferences reader(_path);
    writer.SetInt("outside", 1);
    EXPECT_EQ(reader.GetInt("outside"), 1) << "a write outside a transaction is committed at once";

    Preferences::Transaction transaction = writer.BeginTransaction();
    EXPECT_TRUE(transaction.IsActive());
    writer.SetInt("checkpoint", 5);
    writer.SetString("scene", "Marsh");
    writer.DeleteKey("outside");
    EXPECT_EQ(writer.GetInt("checkpoint"), 5) << "the writer reads its own open transaction";
    EXPECT_FALSE(reader.HasKey("checkpoint"));
    // The delete belongs to the transaction too, so the reader still finds the key until the
    // commit.
    EXPECT_TRUE(reader.HasKey("outside"));

    EXPECT_TRUE(transaction.Commit());
    EXPECT_FALSE(transaction.IsActive());
    EXPECT_EQ(reader.GetInt("checkpoint"), 5);
    EXPECT_EQ(reader.GetString("scene"), "Marsh");
    EXPECT_FALSE(reader.HasKey("outside"));
    EXPECT_TRUE(transaction.Commit()) << "committing twice does nothing";
    EXPECT_TRUE(_errors.empty());
}

TEST_F(PreferencesTest, ATransactionDestroyedWithoutCommitRollsBack)
{
    Preferences prefs(_path);
    prefs.SetInt("checkpoint", 2);
    {
        Preferences::Transaction transaction = prefs.BeginTransaction();
        prefs.SetInt("checkpoint", 3);
        prefs.DeleteAll();
        Preferences::Transaction moved = std::move(transaction);
        // Moving hands the open transaction over. The source must be inactive, or both objects
        // would try to end it when the scope closes.
        EXPECT_FALSE(transaction.IsActive());
        EXPECT_TRUE(moved.IsActive());
    }
    // `moved` was dropped without a commit, which undoes both the write of 3 and the DeleteAll
    // after it.
    EXPECT_EQ(prefs.GetInt("checkpoint"), 2);

    // The store is usable for the next transaction.
    Preferences::Transaction next = prefs.BeginTransaction();
    prefs.SetInt("checkpoint", 4);
    EXPECT_TRUE(next.Commit());
    // Read through a second store while the first is still open, so the 4 must come from the file.
    EXPECT_EQ(Preferences(_path).GetInt("checkpoint"), 4);
    EXPECT_TRUE(_errors.empty());
}

TEST_F(PreferencesTest, ANestedTransactionIsAnErrorAndItsWritesJoinTheOpenOne)
{
    Preferences prefs("");
    {
        Preferences::Transaction outer = prefs.BeginTransaction();
        prefs.SetInt("outer", 1);
        Preferences::Transaction inner = prefs.BeginTransaction();
        // Stops the test if no error was logged, because the next line reads the first entry.
        ASSERT_EQ(_errors.size(), 1u);
        EXPECT_NE(_errors[0].find("already open"), std::string::npos) << _errors[0];
        EXPECT_FALSE(inner.IsActive());
        prefs.SetInt("inner", 2);
        // Commit on the inactive inner object returns true but commits nothing: both keys are gone
        // once the outer transaction rolls back.
        EXPECT_TRUE(inner.Commit());
        // The outer transaction is dropped, and the inner writes go with it.
    }
    EXPECT_FALSE(prefs.HasKey("outer"));
    EXPECT_FALSE(prefs.HasKey("inner"));

    // The opposite case: the inner object is dropped without a commit, which must not roll back
    // the outer transaction. The inner write of 2 is then saved by the outer commit.
    Preferences::Transaction outer = prefs.BeginTransaction();
    {
        Preferences::Transaction inner = prefs.BeginTransaction();
        prefs.SetInt("inner", 2);
    }
    EXPECT_TRUE(outer.Commit());
    EXPECT_EQ(prefs.GetInt("inner"), 2);
}

TEST_F(PreferencesTest, ATransactionThatOutlivesItsPreferencesIsHarmless)
{
    // Held in an optional so that the store can be destroyed while the transaction object lives
    // on.
    std::optional<Preferences> prefs(std::in_place, _path);
    Preferences::Transaction transaction = prefs->BeginTransaction();
    prefs->SetInt("level", 9);
    prefs.reset();
    // With the store gone there is nothing left to commit: the call reports failure and one error,
    // and the level 9 never reaches the file.
    EXPECT_FALSE(transaction.Commit());
    ASSERT_EQ(_errors.size(), 1u);
    EXPECT_FALSE(Preferences(_path).HasKey("level"));
}

TEST_F(PreferencesTest, AFileThatCannotBeUsedFallsBackToMemoryWithOneError)
{
    std::string garbage;
    while (garbage.size() < 4096)
    {
        garbage += "this is a save file from another game, not a database\n";
    }
    std::ofstream(_folder / "garbage.db", std::ios::binary) << garbage;
    fs::create_directories(_folder / "folder.db");

    struct Case
    {
        std::string path;
        const char* name;
    };

    const Case cases[] = {
        {(_folder / "garbage.db").string(), "a file that is not a database"},
        {(_folder / "folder.db").string(), "a folder"},
        {(_folder / "missing" / "preferences.db").string(), "a folder that does not exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture's list spans the whole test, so it is emptied to count the errors of one
        // case alone.
        _errors.clear();
        Preferences prefs(c.path);
        ASSERT_EQ(_errors.size(), 1u);
        // The message has to name the path in quotes, so a user can tell which file was refused.
        EXPECT_NE(_errors[0].find("'" + c.path + "'"), std::string::npos) << _errors[0];
        EXPECT_EQ(prefs.Path(), "");
        prefs.SetInt("level", 2);
        EXPECT_EQ(prefs.GetInt("level"), 2);
        // Only opening reports the problem; the write and the read after it add no further errors.
        EXPECT_EQ(_errors.size(), 1u);
    }
    EXPECT_EQ(ReadFile((_folder / "garbage.db").string()), garbage) << "the file that was not ours is left alone";
}

TEST_F(PreferencesTest, DefaultPathFollowsXdgDataHomeThenHome)
{
    // Both variables are recorded before any change, because they belong to the whole process and
    // other tests may read them.
    ScopedEnvironment dataHome("XDG_DATA_HOME");
    ScopedEnvironment home("HOME");
    std::string xdg = (_folder / "xdg").string();
    std::string homeFolder = (_folder / "home").string();

    struct Case
    {
        const char* dataHome;
        std::string expected;
        const char* name;
    };

    // The rows keep pointers into `xdg`, so that string must stay unchanged while they are used.
    const Case cases[] = {
        {xdg.c_str(), xdg + "/wistmoor/preferences.db", "XDG_DATA_HOME set"},
        {nullptr, homeFolder + "/.local/share/wistmoor/preferences.db", "only HOME set"},
        {"relative/data", homeFolder + "/.local/share/wistmoor/preferences.db", "a relative XDG_DATA_HOME is ignored"},
    };
    // HOME is set for every case, so the first row also shows that XDG_DATA_HOME wins when both
    // are present.
    home.Set(homeFolder.c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dataHome.Set(c.dataHome);
        std::string path = Preferences::DefaultPath();
        EXPECT_EQ(path, c.expected);
        // The folders did not exist before, so the call itself has to create them, parents
        // included.
        EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
    }
}

// The child process of the restart and kill tests above; in a normal run it is disabled.
TEST(PreferencesChildProcess, DISABLED_WritesOrDiesAsTheRestartTestsAsk)
{
    const char* mode = std::getenv(ChildModeVariable);
    const char* path = std::getenv(ChildPathVariable);
    // Someone may run all disabled tests by hand; without the variables there is no file to work
    // on, so the test skips.
    if (mode == nullptr || path == nullptr)
    {
        GTEST_SKIP() << "runs only as the child of the restart tests";
    }
    Preferences prefs(path);
    if (std::string(mode) == "write")
    {
        // A failed check here makes the child exit with a status other than 0, which is how the
        // parent learns of it.
        ASSERT_EQ(prefs.GetInt("fromParent"), 11);
        prefs.SetInt("level", 7);
        prefs.SetFloat("volume", 0.35f);
        prefs.SetString("name", "Wren");
        Preferences::Transaction transaction = prefs.BeginTransaction();
        prefs.SetInt("checkpoint", 3);
        prefs.SetString("scene", "Marsh");
        ASSERT_TRUE(transaction.Commit());
    }
    else if (std::string(mode) == "kill")
    {
        // Stays open until the kill, so none of the writes below is ever committed.
        Preferences::Transaction transaction = prefs.BeginTransaction();
        prefs.SetInt("level", 99);
        prefs.SetString("name", "half written");
        prefs.SetFloat("volume", 1.0f);
        prefs.SetInt("checkpoint", 8);
        // 200 strings of 20000 bytes make 4,000,000 bytes in a single transaction.
        for (int i = 0; i < 200; ++i)
        {
            prefs.SetString("chunk" + std::to_string(i), std::string(20000, static_cast<char>('a' + i % 26)));
        }
        // SIGKILL cannot be caught, so no destructor runs, nothing is rolled back and the database
        // is not closed.
        std::raise(SIGKILL);
    }
}
