#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
/// unless made inside `Transaction`. A write that fails (a full disk, another program holding the
/// file) keeps its value in memory, where reads find it, and goes into the next commit with every
/// other value still unsaved, or at the latest when the store is closed; a write waits for another
/// program's lock a few milliseconds at most.
/// The journal is checkpointed once it holds a few pages and cut back when it starts afresh, so it
/// stays small on a small disk.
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
        /// What SQLite and the system said of the failure, as the player is told it; `Other`
        /// when they named nothing more precise.
        StoreFailure failure = StoreFailure::None;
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
    struct Value {
        Kind kind = Kind::None;
        int64_t bits = 0;
    };
    using Values = std::map<std::string, Value, std::less<>>;

    /// Checks and sets up a freshly opened connection; leaves `problem` empty on success.
    void Prepare(Opened& opened);
    /// The value this process last wrote under `key`, or else the file's (kind None when absent
    /// or damaged); `wanted` is the kind the caller reads, and a damaged value is logged once.
    Value Find(std::string_view key, Kind wanted) const;
    void Write(std::string_view key, Kind kind, int64_t value);
    /// One commit of every unsaved value and what `body` writes. On failure the body's values
    /// join the unsaved ones when `keep` is set, and are dropped otherwise.
    bool Commit(const std::function<void()>& body, bool keep);
    /// Steps the insert for one row; false when it did not land.
    bool Put(std::string_view key, Value value);
    /// Notes a failed write of `keys`, ends the transaction it may have left open and, on a
    /// full disk, checkpoints the journal to give its space back.
    void WriteFailed(const std::vector<std::string>& keys);
    void WriteSucceeded();
    void ReadFailed(const std::string& what) const;
    /// Says once per key that its stored value cannot be read as it is kept.
    void Damaged(std::string_view key, const char* why) const;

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
    // Written by this process and not in the file yet: the latest value of each key.
    Values unsaved_;
    mutable std::set<std::string, std::less<>> toldDamaged_;
    // Inside a commit: the values written so far, and whether every step landed.
    bool inTransaction_ = false;
    bool transactionOk_ = false;
    Values transaction_;
};

}  // namespace orbit
