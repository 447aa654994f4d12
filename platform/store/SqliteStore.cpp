#include "platform/store/SqliteStore.h"

#include <sqlite3.h>

#include <bit>
#include <cassert>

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
constexpr const char* kGet = "SELECT type, value FROM entries WHERE key = ?1";
constexpr const char* kSet =
    "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)";

bool IsDamage(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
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
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, log));
    if (rc != SQLITE_OK) {
        opened.problem = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return opened;
    }
    store->Prepare(opened);
    if (opened.problem.empty())
        opened.store = std::move(store);
    return opened;
}

void SqliteStore::Prepare(Opened& opened) {
    const auto fail = [&](bool schemaStep) {
        const int code = sqlite3_extended_errcode(db_);
        opened.problem = sqlite3_errmsg(db_);
        opened.damaged = IsDamage(code) || (schemaStep && (code & 0xff) == SQLITE_ERROR);
    };
    // Closing checkpoints the journal into the file and deletes it; a damaged file must be set
    // aside with its journal as found, so that waits until the file has passed the checks.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite falls back to read-only when it may not write the file: that is a permission
    // problem, not damage, and a store that cannot be written is no store.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        opened.problem = "the file is read-only";
        return;
    }
    if (sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(false);
        return;
    }
    // Checked before anything is written, so a damaged file is set aside exactly as it was found.
    std::string finding;
    if (sqlite3_exec(db_, "PRAGMA quick_check", KeepFirstRow, &finding, nullptr) != SQLITE_OK) {
        fail(false);
        return;
    }
    if (finding != "ok") {
        opened.problem = finding;
        opened.damaged = true;
        return;
    }
    // A table of another shape under our name fails here: the file cannot be used as a store.
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kGet, -1, SQLITE_PREPARE_PERSISTENT, &get_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kSet, -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr) != SQLITE_OK) {
        fail(true);
        return;
    }
    if (sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(false);
        return;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(get_);
    sqlite3_finalize(set_);
    sqlite3_close_v2(db_);
}

int32_t SqliteStore::GetInt(std::string_view key, int32_t fallback) const {
    int64_t value = 0;
    return Find(key, value) == Kind::Int ? static_cast<int32_t>(value) : fallback;
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
    Write(key, Kind::Int, value);
}

float SqliteStore::GetFloat(std::string_view key, float fallback) const {
    int64_t value = 0;
    return Find(key, value) == Kind::Float ? std::bit_cast<float>(static_cast<uint32_t>(value))
                                           : fallback;
}

void SqliteStore::SetFloat(std::string_view key, float value) {
    Write(key, Kind::Float, std::bit_cast<uint32_t>(value));
}

bool SqliteStore::HasKey(std::string_view key) const {
    int64_t value = 0;
    return Find(key, value) != Kind::None;
}

std::vector<StoredEntry> SqliteStore::Entries() const {
    std::vector<StoredEntry> entries;
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM entries ORDER BY key", -1, &all,
                           nullptr) != SQLITE_OK) {
        ReportFailure(readFailing_, "read", "every key");
        return entries;
    }
    while (sqlite3_step(all) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
        const int64_t value = sqlite3_column_int64(all, 2);
        if (!key || !type)
            continue;
        StoredEntry e;
        e.key = key;
        e.isFloat = std::string_view(type) == kFloatName;
        if (!e.isFloat && std::string_view(type) != kIntName)
            continue;
        if (e.isFloat)
            e.floatValue = std::bit_cast<float>(static_cast<uint32_t>(value));
        else
            e.intValue = static_cast<int32_t>(value);
        entries.push_back(std::move(e));
    }
    sqlite3_finalize(all);
    return entries;
}

SqliteStore::Kind SqliteStore::Find(std::string_view key, int64_t& value) const {
    StatementUse use(get_);
    BindText(get_, 1, key);
    const int rc = sqlite3_step(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        ReportFailure(readFailing_, "read", key);
        return Kind::None;
    }
    readFailing_ = false;
    if (rc == SQLITE_DONE)
        return Kind::None;
    const unsigned char* typeText = sqlite3_column_text(get_, 0);
    const std::string_view type =
        typeText != nullptr ? reinterpret_cast<const char*>(typeText) : "";
    value = sqlite3_column_int64(get_, 1);
    return type == kIntName ? Kind::Int : type == kFloatName ? Kind::Float : Kind::None;
}

void SqliteStore::Write(std::string_view key, Kind kind, int64_t value) {
    assert(kind != Kind::None);
    {
        StatementUse use(set_);
        BindText(set_, 1, key);
        BindText(set_, 2, kind == Kind::Int ? kIntName : kFloatName);
        sqlite3_bind_int64(set_, 3, value);
        if (sqlite3_step(set_) == SQLITE_DONE) {
            writeFailing_ = false;
            return;
        }
        ReportFailure(writeFailing_, "write", key);
    }
    // A commit that failed may leave its transaction open; later writes must not join it.
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteStore::ReportFailure(bool& failing, const char* action, std::string_view key) const {
    if (!failing)
        log_.Error("store: cannot " + std::string(action) + " \"" + std::string(key) +
                   "\": " + sqlite3_errmsg(db_));
    failing = true;
}

}  // namespace orbit
