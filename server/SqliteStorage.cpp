#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include "server/Log.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "sqlite";
constexpr int kBusyTimeoutMs = 5000;
/// A run taken this long ago without a verdict was taken by a verifier that stopped.
constexpr long long kRetakeAfterSeconds = 60;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

enum RunState { kQueued = 0, kTaken = 1, kDone = 2 };

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS devices (id TEXT PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS signatures (signature TEXT PRIMARY KEY, expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS signatures_expiry ON signatures (expires);
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT, device TEXT NOT NULL, hash TEXT NOT NULL UNIQUE,
  claim INTEGER NOT NULL, replay BLOB NOT NULL, state INTEGER NOT NULL DEFAULT 0,
  taken_by TEXT, taken_at INTEGER, reason TEXT, score INTEGER);
CREATE INDEX IF NOT EXISTS runs_state ON runs (state, id);
CREATE TABLE IF NOT EXISTS best (
  board TEXT NOT NULL, device TEXT NOT NULL, score INTEGER NOT NULL, run INTEGER NOT NULL,
  PRIMARY KEY (board, device));
CREATE INDEX IF NOT EXISTS best_rank ON best (board, score DESC, device DESC);
CREATE TABLE IF NOT EXISTS secrets (name TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

void Execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        LogLine(kModule, message);
        throw StorageError(message);
    }
}

long long UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

/// A prepared statement: bind, step, read columns; finalized on destruction.
class SqliteStorage::Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            Fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindBlob(int index, const std::string& bytes) {
        Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, long long value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    /// True while there is a row to read.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail();
        return rc == SQLITE_ROW;
    }
    long long Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "";
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK)
            Fail();
    }
    [[noreturn]] void Fail() {
        const std::string message = sqlite3_errmsg(db_);
        LogLine(kModule, message);
        throw StorageError(message);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// A connection of the pool for the length of a scope.
class SqliteStorage::Lease {
public:
    explicit Lease(SqliteStorage& storage) : storage_(storage), db_(storage.Take()) {}
    ~Lease() { storage_.Give(db_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    operator sqlite3*() const { return db_; }

private:
    SqliteStorage& storage_;
    sqlite3* db_;
};

SqliteStorage::SqliteStorage(const std::string& path) : path_(path) {
    // Counting memory takes one lock for the whole process on every allocation, which many
    // threads reading at once would queue on. Refused, and harmless, once SQLite is in use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Lease db(*this);
    Execute(db, "PRAGMA journal_mode=WAL");
    Execute(db, kSchema);
}

SqliteStorage::~SqliteStorage() {
    for (sqlite3* db : idle_)
        sqlite3_close(db);
}

sqlite3* SqliteStorage::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            sqlite3* db = idle_.back();
            idle_.pop_back();
            return db;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string message = "cannot open \"" + path_ + "\": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        LogLine(kModule, message);
        throw StorageError(message);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    Execute(db, "PRAGMA synchronous=FULL");
    return db;
}

void SqliteStorage::Give(sqlite3* db) {
    std::lock_guard lock(mutex_);
    idle_.push_back(db);
}

void SqliteStorage::AddDevice(const Device& device) {
    Lease db(*this);
    Statement s(db, "INSERT INTO devices (id, name, key) VALUES (?, ?, ?)");
    s.Bind(1, device.id).Bind(2, device.name).Bind(3, device.keyHex).Step();
}

std::optional<Device> SqliteStorage::FindDevice(const std::string& id) {
    Lease db(*this);
    Statement s(db, "SELECT name, key FROM devices WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    return Device{id, s.Text(0), s.Text(1)};
}

void SqliteStorage::SetName(const std::string& id, const std::string& name) {
    Lease db(*this);
    Statement(db, "UPDATE devices SET name = ? WHERE id = ?").Bind(1, name).Bind(2, id).Step();
}

bool SqliteStorage::RememberSignature(const std::string& signature, long long keepSeconds) {
    Lease db(*this);
    const long long now = UnixNow();
    Statement(db, "DELETE FROM signatures WHERE expires < ?").Bind(1, now).Step();
    Statement s(db, "INSERT OR IGNORE INTO signatures (signature, expires) VALUES (?, ?)");
    s.Bind(1, signature).Bind(2, now + keepSeconds).Step();
    return sqlite3_changes(db) == 1;
}

std::string SqliteStorage::KeepDailySecret(const std::string& made) {
    Lease db(*this);
    Statement(db, "INSERT OR IGNORE INTO secrets (name, value) VALUES ('daily', ?)")
        .Bind(1, made)
        .Step();
    Statement s(db, "SELECT value FROM secrets WHERE name = 'daily'");
    s.Step();
    return s.Text(0);
}

std::optional<std::string> SqliteStorage::QueueRun(const std::string& device,
                                                   const std::string& contentHash, long long claim,
                                                   const std::string& replay) {
    Lease db(*this);
    Statement s(db, "INSERT OR IGNORE INTO runs (device, hash, claim, replay) VALUES (?, ?, ?, ?)");
    s.Bind(1, device).Bind(2, contentHash).Bind(3, claim).BindBlob(4, replay).Step();
    if (sqlite3_changes(db) != 1)
        return std::nullopt;
    return std::to_string(sqlite3_last_insert_rowid(db));
}

std::optional<QueuedRun> SqliteStorage::TakeRun(const std::string& consumer) {
    Lease db(*this);
    const long long now = UnixNow();
    Statement s(db,
                "UPDATE runs SET state = 1, taken_by = ?, taken_at = ? WHERE id = (SELECT id FROM "
                "runs WHERE state = 0 OR (state = 1 AND taken_at < ?) ORDER BY state, id LIMIT 1) "
                "RETURNING id, device, claim, replay");
    s.Bind(1, consumer).Bind(2, now).Bind(3, now - kRetakeAfterSeconds);
    if (!s.Step())
        return std::nullopt;
    QueuedRun run{std::to_string(s.Int(0)), s.Text(1), s.Int(2), s.Text(3), ""};
    while (s.Step()) {
    }
    return run;
}

std::optional<QueuedRun> SqliteStorage::NextRun(const std::string& consumer,
                                                std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto run = TakeRun(consumer))
            return run;
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void SqliteStorage::FinishRun(const QueuedRun& run, Reason reason, long long score,
                              const std::string& daily) {
    Lease db(*this);
    Execute(db, "BEGIN IMMEDIATE");
    try {
        Statement(db, "UPDATE runs SET state = 2, reason = ?, score = ? WHERE id = ?")
            .Bind(1, std::string(Code(reason)))
            .Bind(2, score)
            .Bind(3, std::stoll(run.id))
            .Step();
        for (const std::string& board : {std::string("all"), daily})
            if (reason == Reason::None && !board.empty())
                Statement(db,
                          "INSERT INTO best (board, device, score, run) VALUES (?, ?, ?, ?) ON "
                          "CONFLICT (board, device) DO UPDATE SET score = excluded.score, run = "
                          "excluded.run WHERE excluded.score > best.score")
                    .Bind(1, board)
                    .Bind(2, run.device)
                    .Bind(3, score)
                    .Bind(4, std::stoll(run.id))
                    .Step();
        Execute(db, "COMMIT");
    } catch (const StorageError&) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

long long SqliteStorage::RankOf(sqlite3* db, const std::string& board, const std::string& device) {
    // Two counts, each a range of the rank index: one OR across both would scan the table.
    Statement s(db,
                "SELECT (SELECT COUNT(*) FROM best o WHERE o.board = b.board AND o.score > "
                "b.score) + (SELECT COUNT(*) FROM best o WHERE o.board = b.board AND o.score = "
                "b.score AND o.device > b.device) FROM best b WHERE b.board = ? AND b.device = ?");
    s.Bind(1, board).Bind(2, device);
    return s.Step() ? s.Int(0) + 1 : 0;
}

std::optional<RunOutcome> SqliteStorage::Outcome(const std::string& runId) {
    Lease db(*this);
    Statement s(db, "SELECT state, reason, score, device FROM runs WHERE id = ?");
    s.Bind(1, std::stoll(runId));
    if (!s.Step() || s.Int(0) != kDone)
        return std::nullopt;
    RunOutcome outcome{FromCode(s.Text(1)), s.Int(2), 0};
    if (outcome.reason == Reason::None)
        outcome.rank = RankOf(db, "all", s.Text(3));
    return outcome;
}

std::vector<BoardRow> SqliteStorage::Rows(sqlite3* db, const std::string& board, long long offset,
                                          int limit) {
    // The rows skipped are counted on the rank index alone; only the rows kept are joined.
    Statement s(db,
                "SELECT r.device, r.score, d.name FROM (SELECT device, score FROM best WHERE board "
                "= ? ORDER BY score DESC, device DESC LIMIT ? OFFSET ?) r JOIN devices d ON d.id = "
                "r.device ORDER BY r.score DESC, r.device DESC");
    s.Bind(1, board).Bind(2, static_cast<long long>(limit)).Bind(3, offset);
    std::vector<BoardRow> rows;
    while (s.Step())
        rows.push_back(
            {offset + static_cast<long long>(rows.size()) + 1, s.Text(2), s.Int(1), s.Text(0)});
    return rows;
}

std::vector<BoardRow> SqliteStorage::Top(const std::string& board, int limit) {
    Lease db(*this);
    return Rows(db, board, 0, limit);
}

std::vector<BoardRow> SqliteStorage::Around(const std::string& board, const std::string& device,
                                            int radius) {
    Lease db(*this);
    const long long rank = RankOf(db, board, device);
    if (rank == 0)
        return {};
    const long long first = std::max(1LL, rank - radius);
    return Rows(db, board, first - 1, static_cast<int>(rank + radius - first + 1));
}

std::optional<std::string> SqliteStorage::ReplayAt(const std::string& board, long long rank) {
    Lease db(*this);
    Statement s(db,
                "SELECT r.replay FROM (SELECT run FROM best WHERE board = ? ORDER BY score DESC, "
                "device DESC LIMIT 1 OFFSET ?) b JOIN runs r ON r.id = b.run");
    s.Bind(1, board).Bind(2, rank - 1);
    if (!s.Step())
        return std::nullopt;
    return s.Text(0);
}

}  // namespace orbit::server
