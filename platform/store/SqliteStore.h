#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orbit {

/// The key–value store over one SQLite connection: each key is a row holding its type ("int" or
/// "float") and its value; statements are prepared once and every write commits on its own,
/// unless made inside `Transaction`. The journal is checkpointed once it holds a few pages and cut
/// back when it starts afresh, so it stays small on a small disk.
class SqliteStore final : public KeyValueStore {
public:
    /// Outcome of opening a file: a store, or the problem and whether it lies in the file itself.
    struct Opened {
        std::unique_ptr<SqliteStore> store;
        /// SQLite's message or the integrity check's first finding; empty when `store` is set.
        std::string problem;
        /// Why the file itself cannot serve as the store (as opposed to a place that cannot be
        /// opened); `None` when it can.
        SetAsideReason unusable = SetAsideReason::None;
    };

    /// Opens or creates the database at `path` and checks that it is intact and usable.
    static Opened Open(const std::string& path, Log& log);
    /// Every value of the store at `path`, read without writing anything beside it (for a file
    /// that cannot be written); nothing when it cannot be read, with SQLite's message in
    /// `problem`.
    static std::optional<std::vector<StoredEntry>> ReadOnly(const std::string& path, Log& log,
                                                            std::string& problem);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int32_t GetInt(std::string_view key, int32_t fallback = 0) const override;
    void SetInt(std::string_view key, int32_t value) override;
    void SetInts(std::span<const IntEntry> entries) override;
    bool Transaction(const std::function<void()>& body) override;
    float GetFloat(std::string_view key, float fallback = 0.0f) const override;
    void SetFloat(std::string_view key, float value) override;
    bool HasKey(std::string_view key) const override;
    StoreFailure LastWriteFailure() const override { return lastWriteFailure_; }
    SaveState Saving() const override;
    void SetLog(Log& log) override { log_ = &log; }
    std::vector<StoredEntry> Entries() const override;

private:
    SqliteStore(sqlite3* db, Log& log) : db_(db), log_(&log) {}

    enum class Kind { None, Int, Float };

    /// Checks and sets up a freshly opened connection; leaves `problem` empty on success.
    void Prepare(Opened& opened);
    /// The kind of value stored under `key` (None when absent or unreadable), and its value.
    Kind Find(std::string_view key, int64_t& value) const;
    void Write(std::string_view key, Kind kind, int64_t value);
    /// Steps the insert for one row; false when it did not land.
    bool Put(std::string_view key, Kind kind, int64_t value);
    /// Notes a failed write of `keys`, ends the transaction it may have left open and, on a
    /// full disk, checkpoints the journal to give its space back.
    void WriteFailed(const std::vector<std::string>& keys);
    void WriteSucceeded(const std::vector<std::string>& keys);
    void ReadFailed(const std::string& what) const;

    sqlite3* db_;
    Log* log_;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    // A failing disk fails every call: report the first failure of each kind, then again only
    // after a success.
    mutable bool readFailing_ = false;
    unsigned loggedFailures_ = 0;  // one bit per StoreFailure
    StoreFailure lastWriteFailure_ = StoreFailure::None;
    StoreFailure keptFailure_ = StoreFailure::None;
    std::set<std::string, std::less<>> unsaved_;
    // Inside `Transaction`: the keys written so far, and whether every step landed.
    bool inTransaction_ = false;
    bool transactionOk_ = false;
    std::vector<std::string> transactionKeys_;
};

}  // namespace orbit
