#include "platform/services/preferences.h"

#include "platform/core/log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sqlite3.h>
#include <system_error>
#include <utility>

namespace Wistmoor::Platform
{

namespace
{

// The stored type of a key; a read of another type gives the caller's default.
constexpr const char* IntType = "int";
constexpr const char* FloatType = "float";
constexpr const char* StringType = "string";

// Another process (a second copy of the game, a settings tool) may hold the write lock for a moment.
constexpr int BusyTimeoutMilliseconds = 2000;

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool IsInMemory(const std::string& path)
{
    return path.empty() || path == ":memory:";
}

// Whether the row's type column (column 0) names `type`; a hand-edited file may hold anything there.
bool StoredTypeIs(sqlite3_stmt* row, const char* type)
{
    const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    return stored != nullptr && std::string(stored) == type;
}

/// One prepared statement, reset after every use so that it never holds a read lock between calls.
class Statement
{
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    ~Statement() { sqlite3_finalize(_statement); }

    bool Prepare(sqlite3* db, const char* sql)
    {
        return sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr) == SQLITE_OK;
    }

    sqlite3_stmt* get() const { return _statement; }

    // The key and every value are bound, never spliced into the SQL text: a key is only ever a key.
    void BindText(int index, const std::string& text)
    {
        sqlite3_bind_text64(_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    void Reset()
    {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }

    void Finalize()
    {
        sqlite3_finalize(_statement);
        _statement = nullptr;
    }

private:
    sqlite3_stmt* _statement = nullptr;
};

} // namespace

struct Preferences::Connection
{
    ~Connection()
    {
        // Statements first: a connection with live statements refuses to close. Closing with a transaction still
        // open rolls it back, which is what a Preferences destroyed mid-transaction should do.
        for (Statement* statement : {&get, &set, &has, &remove, &removeAll, &begin, &commit, &rollback})
        {
            statement->Finalize();
        }
        sqlite3_close(db);
    }

    /// Opens and prepares a connection; on failure returns null with `error` set to SQLite's reason.
    static std::shared_ptr<Connection> Open(const std::string& path, std::string& error);

    /// Runs a statement that returns no rows; logs and returns false on failure.
    bool Run(Statement& statement, const char* what)
    {
        int result = sqlite3_step(statement.get());
        statement.Reset();
        if (result != SQLITE_DONE && result != SQLITE_ROW)
        {
            Log::Error("Preferences: could not " + std::string(what) + " in " + Describe() + ": " + sqlite3_errmsg(db));
            return false;
        }
        return true;
    }

    std::string Describe() const { return path.empty() ? std::string("the in-memory store") : "'" + path + "'"; }

    // A failed write inside a transaction can make SQLite roll the whole transaction back by itself. Later writes
    // would then commit one by one, so a save meant to land whole could land in part; they are refused instead.
    bool TransactionWasLost()
    {
        if (inTransaction && sqlite3_get_autocommit(db) != 0)
        {
            Log::Error("Preferences: the open transaction on " + Describe() +
                       " was rolled back after an error; this write is ignored until the transaction ends");
            return true;
        }
        return false;
    }

    sqlite3* db = nullptr;
    std::string path;
    bool inTransaction = false;
    Statement get;
    Statement set;
    Statement has;
    Statement remove;
    Statement removeAll;
    Statement begin;
    Statement commit;
    Statement rollback;
};

std::shared_ptr<Preferences::Connection> Preferences::Connection::Open(const std::string& path, std::string& error)
{
    auto connection = std::make_shared<Connection>();
    connection->path = IsInMemory(path) ? std::string() : path;
    const char* filename = IsInMemory(path) ? ":memory:" : path.c_str();
    int result = sqlite3_open_v2(filename, &connection->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK)
    {
        error = connection->db != nullptr ? sqlite3_errmsg(connection->db) : sqlite3_errstr(result);
        return nullptr;
    }
    sqlite3_busy_timeout(connection->db, BusyTimeoutMilliseconds);

    // Opening is lazy: a file that is not a database only shows it at the first statement, here. WAL keeps the
    // last committed state readable whatever happens to the process mid-write; it persists in the file, but
    // synchronous is per connection, so both are set every time.
    sqlite3_stmt* journal = nullptr;
    if (sqlite3_prepare_v2(connection->db, "PRAGMA journal_mode=WAL", -1, &journal, nullptr) != SQLITE_OK ||
        sqlite3_step(journal) != SQLITE_ROW)
    {
        error = sqlite3_errmsg(connection->db);
        sqlite3_finalize(journal);
        return nullptr;
    }
    const auto* modeText = reinterpret_cast<const char*>(sqlite3_column_text(journal, 0));
    std::string mode = modeText != nullptr ? modeText : "";
    sqlite3_finalize(journal);
    if (!connection->path.empty() && mode != "wal")
    {
        Log::Warning("Preferences: " + connection->Describe() + " stays in journal mode '" + mode +
                     "'; commits are still atomic");
    }

    bool ok = Exec(connection->db, "PRAGMA synchronous=FULL") &&
              Exec(connection->db, "CREATE TABLE IF NOT EXISTS preferences ("
                                   "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)") &&
              connection->get.Prepare(connection->db, "SELECT type, value FROM preferences WHERE key = ?1") &&
              connection->set.Prepare(connection->db,
                                      "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)") &&
              connection->has.Prepare(connection->db, "SELECT 1 FROM preferences WHERE key = ?1") &&
              connection->remove.Prepare(connection->db, "DELETE FROM preferences WHERE key = ?1") &&
              connection->removeAll.Prepare(connection->db, "DELETE FROM preferences") &&
              // IMMEDIATE takes the write lock at the start, so a transaction never fails halfway for want of it.
              connection->begin.Prepare(connection->db, "BEGIN IMMEDIATE") &&
              connection->commit.Prepare(connection->db, "COMMIT") &&
              connection->rollback.Prepare(connection->db, "ROLLBACK");
    if (!ok)
    {
        error = sqlite3_errmsg(connection->db);
        return nullptr;
    }
    return connection;
}

//--- Preferences -----------------------------------------------------------------------------------------------------

Preferences::Preferences(const std::string& path)
{
    std::string error;
    _connection = Connection::Open(path, error);
    if (_connection != nullptr)
    {
        _path = _connection->path;
        return;
    }
    // The game must carry on without its saves rather than stop at the title screen.
    Log::Error("Preferences: cannot use '" + path + "' (" + error +
               "); settings and progress are kept in memory and will be lost when the game quits");
    std::string memoryError;
    _connection = Connection::Open(":memory:", memoryError);
}

Preferences::Preferences(Preferences&& other) noexcept = default;
Preferences& Preferences::operator=(Preferences&& other) noexcept = default;
Preferences::~Preferences() = default;

std::string Preferences::DefaultPath()
{
    namespace fs = std::filesystem;
    fs::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        base = dataHome;
    }
    else if (home != nullptr && home[0] != '\0')
    {
        base = fs::path(home) / ".local" / "share";
    }
    else
    {
        Log::Warning("Preferences: neither XDG_DATA_HOME nor HOME is set; settings and progress are kept in memory");
        return std::string();
    }
    fs::path folder = base / "wistmoor";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
    {
        // Opening the file will fail and fall back to memory with its own message naming the path.
        Log::Error("Preferences: cannot create the folder '" + folder.string() + "': " + ec.message());
    }
    return (folder / "preferences.db").string();
}

int Preferences::GetInt(const std::string& key, int defaultValue) const
{
    if (_connection == nullptr)
    {
        return defaultValue;
    }
    Statement& get = _connection->get;
    get.BindText(1, key);
    int result = defaultValue;
    if (sqlite3_step(get.get()) == SQLITE_ROW && StoredTypeIs(get.get(), IntType))
    {
        std::int64_t stored = sqlite3_column_int64(get.get(), 1);
        // Only a hand-edited file holds an int that does not fit; it reads as missing.
        if (stored >= std::numeric_limits<int>::min() && stored <= std::numeric_limits<int>::max())
        {
            result = static_cast<int>(stored);
        }
    }
    get.Reset();
    return result;
}

bool Preferences::TryGetInt(const std::string& key, int& value, int defaultValue) const
{
    if (_connection == nullptr)
    {
        value = defaultValue;
        return true;
    }
    Statement& get = _connection->get;
    get.BindText(1, key);
    bool readable = true;
    int result = defaultValue;
    if (sqlite3_step(get.get()) == SQLITE_ROW)
    {
        const std::int64_t stored = sqlite3_column_int64(get.get(), 1);
        readable = StoredTypeIs(get.get(), IntType) && stored >= std::numeric_limits<int>::min() &&
                   stored <= std::numeric_limits<int>::max();
        result = static_cast<int>(stored);
    }
    get.Reset();
    if (readable)
    {
        value = result;
    }
    return readable;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const
{
    if (_connection == nullptr)
    {
        return defaultValue;
    }
    Statement& get = _connection->get;
    get.BindText(1, key);
    float result = defaultValue;
    if (sqlite3_step(get.get()) == SQLITE_ROW && StoredTypeIs(get.get(), FloatType))
    {
        // Stored as the double the float widens to exactly, so it narrows back to the same float.
        result = static_cast<float>(sqlite3_column_double(get.get(), 1));
    }
    get.Reset();
    return result;
}

std::string Preferences::GetString(const std::string& key, std::string defaultValue) const
{
    if (_connection == nullptr)
    {
        return defaultValue;
    }
    Statement& get = _connection->get;
    get.BindText(1, key);
    std::string result = std::move(defaultValue);
    if (sqlite3_step(get.get()) == SQLITE_ROW && StoredTypeIs(get.get(), StringType))
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get.get(), 1));
        // By byte count, not up to the first NUL: strings may hold any bytes.
        int size = sqlite3_column_bytes(get.get(), 1);
        result = text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
    }
    get.Reset();
    return result;
}

void Preferences::SetInt(const std::string& key, int value)
{
    if (_connection == nullptr || _connection->TransactionWasLost())
    {
        return;
    }
    Statement& set = _connection->set;
    set.BindText(1, key);
    sqlite3_bind_text(set.get(), 2, IntType, -1, SQLITE_STATIC);
    sqlite3_bind_int64(set.get(), 3, value);
    _connection->Run(set, ("write '" + key + "'").c_str());
}

void Preferences::SetFloat(const std::string& key, float value)
{
    if (_connection == nullptr || _connection->TransactionWasLost())
    {
        return;
    }
    Statement& set = _connection->set;
    set.BindText(1, key);
    sqlite3_bind_text(set.get(), 2, FloatType, -1, SQLITE_STATIC);
    sqlite3_bind_double(set.get(), 3, static_cast<double>(value));
    _connection->Run(set, ("write '" + key + "'").c_str());
}

void Preferences::SetString(const std::string& key, const std::string& value)
{
    if (_connection == nullptr || _connection->TransactionWasLost())
    {
        return;
    }
    Statement& set = _connection->set;
    set.BindText(1, key);
    sqlite3_bind_text(set.get(), 2, StringType, -1, SQLITE_STATIC);
    set.BindText(3, value);
    _connection->Run(set, ("write '" + key + "'").c_str());
}

bool Preferences::HasKey(const std::string& key) const
{
    if (_connection == nullptr)
    {
        return false;
    }
    Statement& has = _connection->has;
    has.BindText(1, key);
    bool found = sqlite3_step(has.get()) == SQLITE_ROW;
    has.Reset();
    return found;
}

void Preferences::DeleteKey(const std::string& key)
{
    if (_connection == nullptr || _connection->TransactionWasLost())
    {
        return;
    }
    Statement& remove = _connection->remove;
    remove.BindText(1, key);
    _connection->Run(remove, ("delete '" + key + "'").c_str());
}

void Preferences::DeleteAll()
{
    if (_connection == nullptr || _connection->TransactionWasLost())
    {
        return;
    }
    _connection->Run(_connection->removeAll, "delete every key");
}

Preferences::Transaction Preferences::BeginTransaction()
{
    if (_connection == nullptr)
    {
        return Transaction();
    }
    if (_connection->inTransaction)
    {
        Log::Error("Preferences::BeginTransaction: a transaction is already open; this one does nothing and its "
                   "writes are committed or rolled back with the open one. Commit the open transaction first");
        return Transaction(_connection, false);
    }
    if (!_connection->Run(_connection->begin, "begin a transaction"))
    {
        return Transaction();
    }
    _connection->inTransaction = true;
    return Transaction(_connection, true);
}

//--- Preferences::Transaction ----------------------------------------------------------------------------------------

Preferences::Transaction::Transaction(std::weak_ptr<Connection> connection, bool active)
    : _connection(std::move(connection))
    , _active(active)
{
}

Preferences::Transaction::Transaction(Transaction&& other) noexcept
    : _connection(std::move(other._connection))
    , _active(std::exchange(other._active, false))
{
}

Preferences::Transaction& Preferences::Transaction::operator=(Transaction&& other) noexcept
{
    if (this != &other)
    {
        Rollback();
        _connection = std::move(other._connection);
        _active = std::exchange(other._active, false);
    }
    return *this;
}

Preferences::Transaction::~Transaction()
{
    Rollback();
}

bool Preferences::Transaction::Commit()
{
    if (!_active)
    {
        return true;
    }
    _active = false;
    std::shared_ptr<Connection> connection = _connection.lock();
    if (connection == nullptr)
    {
        Log::Error("Preferences::Transaction::Commit: its Preferences was destroyed first, which rolled the writes "
                   "back; commit before closing the Preferences");
        return false;
    }
    connection->inTransaction = false;
    if (sqlite3_get_autocommit(connection->db) != 0)
    {
        Log::Error("Preferences: the transaction on " + connection->Describe() +
                   " was rolled back after an earlier error; nothing was committed");
        return false;
    }
    if (!connection->Run(connection->commit, "commit"))
    {
        // A failed COMMIT may leave the transaction open; end it so that later writes are not swallowed by it.
        if (sqlite3_get_autocommit(connection->db) == 0)
        {
            connection->Run(connection->rollback, "roll back");
        }
        return false;
    }
    return true;
}

void Preferences::Transaction::Rollback()
{
    if (!_active)
    {
        return;
    }
    _active = false;
    std::shared_ptr<Connection> connection = _connection.lock();
    if (connection == nullptr)
    {
        return;
    }
    connection->inTransaction = false;
    if (sqlite3_get_autocommit(connection->db) == 0)
    {
        connection->Run(connection->rollback, "roll back");
    }
}

} // namespace Wistmoor::Platform
