#pragma once

#include <memory>
#include <string>

namespace Wistmoor::Platform
{

/// Int, float and string values under string keys, kept across runs in an SQLite file; use from one thread.
/// A key holds one type at a time: reading it as another type gives the default, as a missing key does.
class Preferences
{
    // The SQLite connection, shared with open transactions so that one outliving its Preferences is harmless.
    struct Connection;

public:
    /// Groups writes: everything written through the Preferences while it is open is committed together by Commit(),
    /// or rolled back if it is destroyed first. Only one is open at a time; see BeginTransaction().
    class Transaction
    {
    public:
        /// An inactive transaction: Commit() does nothing.
        Transaction() = default;

        Transaction(Transaction&& other) noexcept;
        Transaction& operator=(Transaction&& other) noexcept;
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        /// Rolls back what was written since it began, unless it was committed.
        ~Transaction();

        /// Makes the writes durable; false (with an Error logged) if they could not be and were rolled back.
        /// An inactive transaction returns true and leaves its writes to the open one.
        bool Commit();

        /// True from BeginTransaction() until Commit() or destruction; false for a nested one.
        bool IsActive() const { return _active; }

    private:
        friend class Preferences;

        Transaction(std::weak_ptr<Connection> connection, bool active);

        void Rollback();

        std::weak_ptr<Connection> _connection;
        bool _active = false;
    };

    /// Opens or creates the store at `path`; "" or ":memory:" keep it in memory. A file that cannot be opened or is
    /// not a database logs one Error naming it, and the store is kept in memory so that the game carries on.
    explicit Preferences(const std::string& path);

    Preferences(Preferences&& other) noexcept;
    Preferences& operator=(Preferences&& other) noexcept;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;
    ~Preferences();

    /// `$XDG_DATA_HOME/wistmoor/preferences.db`, else `$HOME/.local/share/wistmoor/preferences.db`; creates the folder.
    /// With neither variable set it logs a Warning and returns "" (in memory).
    static std::string DefaultPath();

    /// The path the store was opened with; "" when it is kept in memory, including after a failed open.
    const std::string& Path() const { return _path; }

    int GetInt(const std::string& key, int defaultValue = 0) const;

    /// GetInt that tells a damaged value from a missing one: false (value untouched) when the key holds another type
    /// or an int beyond an int's range; a missing key gives true and `defaultValue`.
    bool TryGetInt(const std::string& key, int& value, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, std::string defaultValue = "") const;

    /// Writes a value, replacing whatever the key held; outside a transaction it is committed at once.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    /// True if the key holds a value of any type.
    bool HasKey(const std::string& key) const;

    void DeleteKey(const std::string& key);

    /// Removes every key.
    void DeleteAll();

    /// Opens a transaction. While one is open, another BeginTransaction() logs an Error and returns an inactive
    /// transaction: its writes join the open one and are committed or rolled back with it.
    Transaction BeginTransaction();

private:
    std::shared_ptr<Connection> _connection;
    std::string _path;
};

} // namespace Wistmoor::Platform
