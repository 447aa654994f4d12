#include "platform/store/SqliteStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/loop/FileReplace.h"
#include "platform/loop/Log.h"

namespace orbit {

namespace {

constexpr const char* kIntName = "int";
constexpr const char* kFloatName = "float";

// Floats are kept as their 32-bit pattern: a REAL column would turn NaN into NULL.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int', 'float')), "
    "value INTEGER NOT NULL) WITHOUT ROWID";
// SQLite keeps the statement as written, without its "IF NOT EXISTS".
constexpr size_t kCreatePrefix = sizeof("CREATE TABLE IF NOT EXISTS ") - 1;
constexpr const char* kStoredSchema =
    "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'entries'";
constexpr const char* kGet = "SELECT type, value FROM entries WHERE key = ?1";
constexpr const char* kSet =
    "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)";
// 1 for a file with tables but none of ours (another program's), 0 for a fresh file or ours.
constexpr const char* kForeign =
    "SELECT count(*) > 0 AND total(name = 'entries') = 0 FROM sqlite_schema "
    "WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'";

// Opening waits this long for a lock by another process (a backup tool reading the file).
constexpr int kOpenBusyTimeoutMs = 2000;
// A write waits no longer than this for another program's lock, so the frame goes on: what it
// could not write is kept and goes into the next commit.
constexpr int kWriteBusyTimeoutMs = 10;

// Pages the journal may hold before it is written into the file, and the bytes it is cut back to.
constexpr int kCheckpointPages = 4;
constexpr const char* kJournalLimit = "PRAGMA journal_size_limit = 32768";

constexpr char kHeader[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr std::streamsize kHeaderSize = 100;

// What a failed check says about the file itself. Locks, I/O errors and memory say nothing
// about it: the file may be perfectly good.
SetAsideReason UnusableFile(int code, const char* message) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return SetAsideReason::Damaged;
        case SQLITE_ERROR:
            return std::strstr(message, "unsupported file format") != nullptr
                       ? SetAsideReason::UnsupportedFormat
                       : SetAsideReason::Damaged;
        default:
            return SetAsideReason::None;
    }
}

// Opening a FIFO would wait for a writer, and a device reads without end: a store is a regular
// file or none yet.
std::string NotAStoreFile(const std::string& path) {
    const std::string kind = NotARegularFile(path, true);
    return kind.empty() ? "" : "it is " + kind + ", not a regular file";
}

// SQLite takes a file shorter than its header, or one of a few stray bytes, for an empty
// database and writes over it; such a file is no store and is kept as it is.
std::string NotADatabase(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    char header[kHeaderSize];
    in.read(header, kHeaderSize);
    const std::streamsize got = in.gcount();
    if (got == 0)
        return "";
    if (got < kHeaderSize)
        return "the file is " + std::to_string(got) + " bytes long, too short to be a database";
    if (std::memcmp(header, kHeader, sizeof kHeader) != 0)
        return "the file is not a database";
    return "";
}

// SQLite keeps the system's error only for failed I/O and opens; it names the cause best.
StoreFailure Classify(int code, int systemError) {
    const int primary = code & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        switch (systemError) {
            case ENOSPC:
            case EDQUOT:
                return StoreFailure::DiskFull;
            case EROFS:
                return StoreFailure::ReadOnly;
            case EACCES:
            case EPERM:
                return StoreFailure::NoPermission;
            case EIO:
                return StoreFailure::DiskError;
            // A folder that is gone, a file on the way, or a place that takes no files (/proc).
            case ENOENT:
            case ENOTDIR:
            case ENAMETOOLONG:
            case ELOOP:
                return StoreFailure::BadFolder;
            default:
                break;
        }
    }
    switch (primary) {
        case SQLITE_FULL:
            return StoreFailure::DiskFull;
        case SQLITE_IOERR:
            return StoreFailure::DiskError;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreFailure::Busy;
        case SQLITE_READONLY:
            return StoreFailure::ReadOnly;
        case SQLITE_PERM:
            return StoreFailure::NoPermission;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StoreFailure::Damaged;
        default:
            return StoreFailure::Other;
    }
}

// SQLite's message with the system's error, when there is one.
std::string Message(sqlite3* db) {
    std::string message = sqlite3_errmsg(db);
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    const int systemError = sqlite3_system_errno(db);
    if ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && systemError != 0)
        message += std::string(": ") + std::strerror(systemError);
    return message;
}

StoreFailure FailureOf(sqlite3* db) {
    return Classify(sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

// Passive: a reader that holds its snapshot (another program looking at the file) must not stall
// the game's write; the journal is cut back to its limit when it is next begun afresh.
int CheckpointWhenLong(void*, sqlite3* db, const char* name, int pages) {
    if (pages >= kCheckpointPages)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

std::string QuotedList(const std::vector<std::string>& keys) {
    std::string list;
    for (const std::string& key : keys)
        list += (list.empty() ? "\"" : ", \"") + key + "\"";
    return list;
}

int KeepFirstRow(void* out, int columns, char** values, char**) {
    std::string& first = *static_cast<std::string*>(out);
    if (first.empty() && columns > 0 && values[0] != nullptr)
        first = values[0];
    return 0;
}

// Text bound without a destructor (static): it only has to outlive the step.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), nullptr);
}

/// Resets a statement and drops its bindings when a call is done with it.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* statement_;
};

}  // namespace

SqliteStore::Opened SqliteStore::Open(const std::string& path, Log& log) {
    Opened opened;
    opened.problem = NotAStoreFile(path);
    if (!opened.problem.empty()) {
        opened.failure = StoreFailure::NotAFile;
        return opened;
    }
    opened.problem = NotADatabase(path);
    if (!opened.problem.empty()) {
        opened.unusable = SetAsideReason::Damaged;
        opened.failure = StoreFailure::Damaged;
        return opened;
    }
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, log));
    if (rc != SQLITE_OK) {
        opened.problem = db != nullptr ? Message(db) : sqlite3_errstr(rc);
        opened.failure = db != nullptr ? FailureOf(db) : Classify(rc, 0);
        return opened;
    }
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
    store->Prepare(opened);
    if (!opened.problem.empty())
        return opened;
    sqlite3_busy_timeout(db, kWriteBusyTimeoutMs);
    opened.store = std::move(store);
    return opened;
}

std::optional<std::vector<StoredEntry>> SqliteStore::ReadOnly(const std::string& path, Log& log,
                                                              std::string& problem) {
    problem = NotAStoreFile(path);
    if (!problem.empty())
        return std::nullopt;
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    // Shared memory beside the file may not be possible (a full disk, a read-only folder); as
    // "immutable" the file is read alone, without the journal a kill may have left beside it.
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2((uri + mode).c_str(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        SqliteStore reader(db, log);
        std::string check;
        if (rc == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA quick_check(1)", KeepFirstRow, &check, nullptr) == SQLITE_OK &&
            check == "ok") {
            reader.readFailing_ = true;  // a table that cannot be read gives no values, silently
            return reader.Entries();
        }
        problem = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (check != "ok" && !check.empty())
            problem = check;
    }
    return std::nullopt;
}

void SqliteStore::Prepare(Opened& opened) {
    // Any statement may be the first to read the file, and so the first to find it unusable.
    const auto fail = [&] {
        opened.problem = Message(db_);
        opened.unusable = UnusableFile(sqlite3_extended_errcode(db_), opened.problem.c_str());
        opened.failure = FailureOf(db_);
    };
    // Closing checkpoints the journal into the file and deletes it; an unusable file must be set
    // aside with its journal as found, so that waits until the file has passed the checks.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite falls back to read-only when it may not write the file: that is a permission
    // problem, not damage, and a store that cannot be written is no store.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        opened.problem = "the file is read-only";
        opened.failure = StoreFailure::ReadOnly;
        return;
    }
    if (sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail();
        return;
    }
    // Checked before anything is written, so an unusable file is set aside exactly as it was
    // found. The full check: the quick one misses pages swapped within a tree.
    std::string finding;
    if (sqlite3_exec(db_, "PRAGMA integrity_check(1)", KeepFirstRow, &finding, nullptr) !=
        SQLITE_OK) {
        fail();
        return;
    }
    if (finding != "ok") {
        opened.problem = finding;
        opened.unusable = SetAsideReason::Damaged;
        return;
    }
    // A file written by a newer SQLite file format opens read-only once its header is read.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        opened.problem = "unsupported file format: it may be read but not written";
        opened.unusable = SetAsideReason::UnsupportedFormat;
        return;
    }
    // Another program's database: tables, but not ours.
    std::string foreign;
    if (sqlite3_exec(db_, kForeign, KeepFirstRow, &foreign, nullptr) != SQLITE_OK) {
        fail();
        return;
    }
    if (foreign != "0") {
        opened.problem = "it has tables, none of them the store's";
        opened.unusable = SetAsideReason::ForeignDatabase;
        return;
    }
    // Our table, but not as the store makes it (another column, another rule on the values):
    // writes would fail later, one by one, so the file cannot serve.
    std::string table;
    if (sqlite3_exec(db_, kStoredSchema, KeepFirstRow, &table, nullptr) != SQLITE_OK) {
        fail();
        return;
    }
    if (!table.empty() && table != std::string("CREATE TABLE ") + (kSchema + kCreatePrefix)) {
        opened.problem = "its table of values is not the store's";
        opened.unusable = SetAsideReason::Damaged;
        return;
    }
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kGet, -1, SQLITE_PREPARE_PERSISTENT, &get_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kSet, -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr) != SQLITE_OK) {
        fail();
        return;
    }
    if (sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kJournalLimit, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail();
        return;
    }
    sqlite3_wal_hook(db_, CheckpointWhenLong, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

SqliteStore::~SqliteStore() {
    // A last try for what is still unsaved: the other program may have let go since. Its failure
    // was told when the values first failed.
    if (!unsaved_.empty() &&
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        bool ok = true;
        for (const auto& [key, value] : unsaved_)
            ok = ok && Put(key, value);
        sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(get_);
    sqlite3_finalize(set_);
    sqlite3_close_v2(db_);
}

int32_t SqliteStore::GetInt(std::string_view key, int32_t fallback) const {
    const Value found = Find(key, Kind::Int);
    return found.kind == Kind::Int ? static_cast<int32_t>(found.bits) : fallback;
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
    Write(key, Kind::Int, value);
}

float SqliteStore::GetFloat(std::string_view key, float fallback) const {
    const Value found = Find(key, Kind::Float);
    if (found.kind != Kind::Float)
        return fallback;
    // NaN would never compare greater nor smaller; neither is a value any reader can use.
    const float stored = std::bit_cast<float>(static_cast<uint32_t>(found.bits));
    return std::isfinite(stored) ? stored : fallback;
}

void SqliteStore::SetFloat(std::string_view key, float value) {
    Write(key, Kind::Float, std::bit_cast<uint32_t>(value));
}

bool SqliteStore::HasKey(std::string_view key) const {
    return Find(key, Kind::None).kind != Kind::None;
}

namespace {

// Why the row a statement stands on (its type in `column`, its value in the next) cannot be read
// as the store keeps values; null when it can, with the value in `kind` and `bits`.
const char* Unreadable(sqlite3_stmt* row, int column, bool& isFloat, int64_t& bits) {
    const unsigned char* typeText = sqlite3_column_text(row, column);
    const std::string_view type =
        typeText != nullptr ? reinterpret_cast<const char*>(typeText) : "";
    isFloat = type == kFloatName;
    bits = sqlite3_column_int64(row, column + 1);
    if (!isFloat && type != kIntName)
        return "of no kind the store keeps";
    if (sqlite3_column_type(row, column + 1) != SQLITE_INTEGER)
        return "not a whole number";
    if (!isFloat && (bits < INT32_MIN || bits > INT32_MAX))
        return "beyond a 32-bit integer";
    if (isFloat && (bits < 0 || bits > UINT32_MAX))
        return "beyond a 32-bit float";
    return nullptr;
}

}  // namespace

std::vector<StoredEntry> SqliteStore::Entries() const {
    std::vector<StoredEntry> entries;
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM entries ORDER BY key", -1, &all,
                           nullptr) != SQLITE_OK) {
        ReadFailed("every key");
        return entries;
    }
    const auto add = [&entries](std::string_view key, bool isFloat, int64_t bits) {
        StoredEntry e;
        e.key = key;
        e.isFloat = isFloat;
        if (isFloat)
            e.floatValue = std::bit_cast<float>(static_cast<uint32_t>(bits));
        else
            e.intValue = static_cast<int32_t>(bits);
        entries.push_back(std::move(e));
    };
    while (sqlite3_step(all) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        if (!key || unsaved_.count(std::string_view(key)) != 0)
            continue;
        bool isFloat = false;
        int64_t bits = 0;
        if (const char* why = Unreadable(all, 1, isFloat, bits))
            Damaged(key, why);
        else
            add(key, isFloat, bits);
    }
    sqlite3_finalize(all);
    for (const auto& [key, value] : unsaved_)
        add(key, value.kind == Kind::Float, value.bits);
    std::sort(entries.begin(), entries.end(),
              [](const StoredEntry& a, const StoredEntry& b) { return a.key < b.key; });
    return entries;
}

SqliteStore::Value SqliteStore::Find(std::string_view key, Kind wanted) const {
    const auto own = [&](const Values& values) -> const Value* {
        const auto it = values.find(key);
        return it != values.end() ? &it->second : nullptr;
    };
    const Value* written = inTransaction_ ? own(transaction_) : nullptr;
    if (!written)
        written = own(unsaved_);
    if (written)
        return wanted == Kind::None || written->kind == wanted ? *written : Value{};

    StatementUse use(get_);
    BindText(get_, 1, key);
    const int rc = sqlite3_step(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        ReadFailed("\"" + std::string(key) + "\"");
        return {};
    }
    readFailing_ = false;
    if (rc == SQLITE_DONE)
        return {};
    bool isFloat = false;
    Value found;
    const char* why = Unreadable(get_, 0, isFloat, found.bits);
    found.kind = isFloat ? Kind::Float : Kind::Int;
    if (!why && wanted != Kind::None && found.kind != wanted)
        why = isFloat ? "a float where an integer is kept" : "an integer where a float is kept";
    if (!why && isFloat && !std::isfinite(std::bit_cast<float>(static_cast<uint32_t>(found.bits))))
        why = "not a finite number";
    if (why) {
        Damaged(key, why);
        return {};
    }
    return found;
}

void SqliteStore::Damaged(std::string_view key, const char* why) const {
    if (toldDamaged_.emplace(key).second)
        log_->Warning("store: the value of \"" + std::string(key) + "\" is damaged (" + why +
                      "); it reads as not set");
}

void SqliteStore::SetInts(std::span<const IntEntry> entries) {
    Commit(
        [&] {
            for (const IntEntry& e : entries)
                SetInt(e.key, e.value);
        },
        true);
}

bool SqliteStore::Transaction(const std::function<void()>& body) {
    return Commit(body, false);
}

bool SqliteStore::Commit(const std::function<void()>& body, bool keep) {
    assert(!inTransaction_ && "store transactions do not nest");
    transaction_.clear();
    transactionOk_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const auto& [key, value] : unsaved_)
        transactionOk_ = transactionOk_ && Put(key, value);
    inTransaction_ = true;
    body();
    inTransaction_ = false;
    if (transactionOk_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        WriteSucceeded();
        return true;
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : transaction_.empty() ? unsaved_ : transaction_)
        keys.push_back(key);
    if (keep)
        for (auto& [key, value] : transaction_)
            unsaved_.insert_or_assign(key, value);
    transaction_.clear();
    if (!keys.empty())
        WriteFailed(keys);
    else if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void SqliteStore::Write(std::string_view key, Kind kind, int64_t bits) {
    const Value value{kind, bits};
    if (inTransaction_) {
        transaction_.insert_or_assign(std::string(key), value);
        // A failed step may have ended the transaction: later steps must not commit alone.
        transactionOk_ = transactionOk_ && Put(key, value);
        return;
    }
    // What could not be written before goes into the same commit.
    if (!unsaved_.empty()) {
        Commit([&] { Write(key, kind, bits); }, true);
        return;
    }
    if (Put(key, value)) {
        WriteSucceeded();
        return;
    }
    unsaved_.insert_or_assign(std::string(key), value);
    WriteFailed({std::string(key)});
}

bool SqliteStore::Put(std::string_view key, Value value) {
    assert(value.kind != Kind::None);
    StatementUse use(set_);
    BindText(set_, 1, key);
    BindText(set_, 2, value.kind == Kind::Int ? kIntName : kFloatName);
    sqlite3_bind_int64(set_, 3, value.bits);
    return sqlite3_step(set_) == SQLITE_DONE;
}

void SqliteStore::WriteFailed(const std::vector<std::string>& keys) {
    // Read before the rollback, which sets the connection's error afresh.
    const StoreFailure failure = FailureOf(db_);
    const unsigned bit = 1u << static_cast<unsigned>(failure);
    if ((loggedFailures_ & bit) == 0)
        log_->Error("store: cannot write " + QuotedList(keys) + ": " +
                    std::string(Describe(failure)) + " (" + Message(db_) + ")");
    loggedFailures_ |= bit;
    lastWriteFailure_ = failure;
    keptFailure_ = failure;
    // A commit that failed may leave its transaction open; later writes must not join it.
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // What the journal holds is already in it: written into the file, its space comes back.
    if (failure == StoreFailure::DiskFull)
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

SaveState SqliteStore::Saving() const {
    SaveState state;
    state.failure = keptFailure_;
    state.unsaved = static_cast<int>(unsaved_.size());
    return state;
}

void SqliteStore::ReadFailed(const std::string& what) const {
    if (!readFailing_)
        log_->Error("store: cannot read " + what + ": " + sqlite3_errmsg(db_));
    readFailing_ = true;
}

void SqliteStore::WriteSucceeded() {
    loggedFailures_ = 0;
    lastWriteFailure_ = StoreFailure::None;
    unsaved_.clear();
#ifdef __EMSCRIPTEN__
    // In a browser the file lives in memory until it is copied to persistent storage.
    emscripten_run_script("if (Module.orbitPersist) Module.orbitPersist();");
#endif
}

}  // namespace orbit
