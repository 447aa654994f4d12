/*
 * Keeps devices, runs, their verdicts and the score boards in one SQLite file that several threads
 * and processes can share. A run goes in through OfferRun as queued, is taken by NextRun, and gets
 * its verdict in FinishRun, which also updates the boards that Status, Top and Around read. These
 * calls borrow a pooled connection through a Lease and run cached Statements on it; steps that
 * must hold together go through InTransaction. A watcher thread with its own connection tells the
 * listener of verdicts recorded by other processes.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "server/Log.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "sqlite";
constexpr int kBusyTimeoutMs = 5000;
/// A run taken this long ago without a verdict was taken by a verifier that stopped.
constexpr long long kRetakeAfterSeconds = 60;
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr int kBackupPagesPerStep = 256;
/// How often verdicts recorded by other processes are looked for: a read of the file's version,
/// and only when it changed, one query for every run waited for.
constexpr auto kVerdictCheck = std::chrono::milliseconds(250);
/// Connections open at once, each with its own page cache and statements: a request that finds
/// them all busy waits for one. A thread a connection, never closed, grew the server to 881 MB.
constexpr size_t kMaxConnections = 16;
/// Each connection's page cache at most 4 MiB; the write-ahead log cut back to 16 MiB once a
/// checkpoint has emptied it, where it otherwise keeps the largest size it ever reached.
constexpr const char* kConnectionBounds =
    "PRAGMA cache_size=-4096; PRAGMA journal_size_limit=16777216";

// The values of runs.state in the file. The SQL below writes them as plain numbers, with state < 2
// for a run still without a verdict, so they cannot be changed here alone.
enum StoredState { kQueued = 0, kTaken = 1, kDone = 2 };

// The triggers keep in best_counts the number of best rows for each bucket of 256 scores: a score
// of 1000 is in bucket 1000 >> 8 = 3, which holds 768 to 1023. RowOf's ranks rest on these counts.
// best_order is the order of the boards: higher score, then earlier run, then greater device id.
// AUTOINCREMENT keeps the id of a deleted run from being given to a new one.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL, public_key TEXT NOT NULL DEFAULT '');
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
DROP INDEX IF EXISTS best_rank;
CREATE INDEX IF NOT EXISTS best_order ON best (board, score DESC, run, device DESC);
CREATE TABLE IF NOT EXISTS seeds (seed TEXT PRIMARY KEY, device TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS daily_marks (
  board TEXT NOT NULL, mark INTEGER NOT NULL, device TEXT NOT NULL, PRIMARY KEY (board, mark))
  WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS secrets (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS best_counts (
  board TEXT NOT NULL, bucket INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (board, bucket));
CREATE TRIGGER IF NOT EXISTS best_counted AFTER INSERT ON best BEGIN
  INSERT INTO best_counts VALUES (new.board, new.score >> 8, 1)
    ON CONFLICT (board, bucket) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS best_recounted AFTER UPDATE OF board, score ON best BEGIN
  UPDATE best_counts SET n = n - 1 WHERE board = old.board AND bucket = old.score >> 8;
  INSERT INTO best_counts VALUES (new.board, new.score >> 8, 1)
    ON CONFLICT (board, bucket) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS best_uncounted AFTER DELETE ON best BEGIN
  UPDATE best_counts SET n = n - 1 WHERE board = old.board AND bucket = old.score >> 8;
END;
)";

/// Columns a file made before them lacks: when a run was queued, where it came from and a daily
/// run's board.
constexpr std::array kRunColumns = {std::pair{"queued_at", "INTEGER"},
                                    std::pair{"address", "TEXT NOT NULL DEFAULT ''"},
                                    std::pair{"board", "TEXT NOT NULL DEFAULT ''"}};
// Apart from the schema because a file made earlier gets the address column only from the ALTER
// TABLE steps, and an index on a missing column fails. They serve the counts in Capped.
constexpr const char* kWaitingIndexes = R"(
CREATE INDEX IF NOT EXISTS runs_device ON runs (device, state);
CREATE INDEX IF NOT EXISTS runs_address ON runs (address, state);
)";

/// Whether `table` has `column`: a file made before it gets it added.
bool HasColumn(sqlite3* db, const char* table, std::string_view column) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("PRAGMA table_info(") + table + ")";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    bool found = false;
    while (!found && sqlite3_step(stmt) == SQLITE_ROW)
        found = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) == column;
    sqlite3_finalize(stmt);
    return found;
}

/// A file made before the scores were counted gets its counts once.
constexpr const char* kCountScores = R"(
INSERT INTO best_counts SELECT board, score >> 8, COUNT(*) FROM best
  WHERE NOT EXISTS (SELECT 1 FROM best_counts) GROUP BY board, score >> 8;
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

/// Runs `work` in one transaction that takes the write lock at once, and gives what it gives;
/// rolled back when it throws.
template <typename Work>
auto InTransaction(sqlite3* db, Work work) {
    // With a plain BEGIN the lock would come at the first write, and SQLite refuses it at once if
    // another connection wrote after this one's first read. Taken here, what the work reads stays
    // true until COMMIT.
    Execute(db, "BEGIN IMMEDIATE");
    try {
        auto result = work();
        Execute(db, "COMMIT");
        return result;
    } catch (const StorageError&) {
        // The result is ignored: after some errors SQLite has already rolled back by itself,
        // leaving no transaction to end.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

long long UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

/// A connection and the statements prepared on it, each kept for the next call: parsing and
/// planning cost a small query more than running it.
class SqliteStorage::Connection {
public:
    explicit Connection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            const std::string message = "cannot open \"" + path + "\": " + sqlite3_errmsg(db_);
            sqlite3_close(db_);
            LogLine(kModule, message);
            throw StorageError(message);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    }
    ~Connection() {
        for (const auto& [sql, stmt] : prepared_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    operator sqlite3*() const { return db_; }

    /// The statement of `sql`, a string that lives as long as the program; nullptr when it does
    /// not compile.
    sqlite3_stmt* Prepared(const char* sql) {
        // Keyed by the text, so equal texts share one statement. A Statement has to be gone before
        // another of the same text is made on this connection, or both would bind and step the
        // same cursor.
        sqlite3_stmt*& stmt = prepared_[sql];
        if (!stmt && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
                         SQLITE_OK) {
            sqlite3_finalize(stmt);
            prepared_.erase(sql);
            return nullptr;
        }
        return stmt;
    }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string_view, sqlite3_stmt*> prepared_;
};

/// A prepared statement of a connection: bind, step, read columns; reset for its next use on
/// destruction.
class SqliteStorage::Statement {
public:
    Statement(Connection& db, const char* sql) : db_(db), stmt_(db.Prepared(sql)) {
        if (!stmt_)
            Fail();
    }
    ~Statement() {
        // Reset also ends the read that the statement holds open, which would otherwise hold back
        // checkpoints while the connection sits in the pool. It leaves the bindings, so these are
        // cleared separately.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite copy the bytes, so a
    // temporary may be passed. An empty string is bound as '', not NULL.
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
    // Read as bytes with their length, so that it serves text and replays alike, zero bytes
    // included. NULL reads as an empty string.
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
    // Waits while the whole pool is out, so a thread holding a Lease must not ask for a second: 16
    // threads doing so would wait for each other. Helpers such as RowOf and Capped get the
    // caller's connection instead. Declare the Lease before its Statements, so that they are reset
    // before the connection goes back.
    explicit Lease(SqliteStorage& storage) : storage_(storage), db_(storage.Take()) {}
    ~Lease() { storage_.Give(std::move(db_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    operator Connection&() const { return *db_; }
    operator sqlite3*() const { return *db_; }

private:
    SqliteStorage& storage_;
    std::unique_ptr<Connection> db_;
};

SqliteStorage::SqliteStorage(const std::string& path) : path_(path) {
    // Counting memory takes one lock for the whole process on every allocation, which many
    // threads reading at once would queue on. Refused, and harmless, once SQLite is in use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Lease db(*this);
    // WAL lets readers go on while one connection writes. The mode cannot be changed to it inside
    // a transaction, so it is set before the one below.
    Execute(db, "PRAGMA journal_mode=WAL");
    // One transaction for the whole upgrade: a second process starting on the same file waits and
    // then finds the columns present, instead of failing to add them twice.
    InTransaction(db, [&] {
        Execute(db, kSchema);
        for (const auto& [column, type] : kRunColumns)
            if (!HasColumn(db, "runs", column))
                Execute(
                    db,
                    (std::string("ALTER TABLE runs ADD COLUMN ") + column + " " + type).c_str());
        Execute(db, kWaitingIndexes);
        if (!HasColumn(db, "devices", "banned"))
            Execute(db, "ALTER TABLE devices ADD COLUMN banned INTEGER NOT NULL DEFAULT 0");
        // Devices of before signed with the key in "key": left without a public key, they sign
        // nothing now.
        if (!HasColumn(db, "devices", "public_key"))
            Execute(db, "ALTER TABLE devices ADD COLUMN public_key TEXT NOT NULL DEFAULT ''");
        // The triggers count from the schema on; this fills in the older scores only while
        // best_counts is empty, so none is counted twice.
        Execute(db, kCountScores);
        // InTransaction keeps the result of its work, so the work has to return something.
        return 0;
    });
}

SqliteStorage::~SqliteStorage() {
    {
        // Set under the mutex, so that the watcher cannot miss it between testing closed_ and
        // going to sleep. The block ends before the join, since the watcher needs the mutex to
        // leave its wait.
        std::lock_guard lock(listenMutex_);
        closed_ = true;
        closing_.notify_all();
    }
    if (watcher_.joinable())
        watcher_.join();
}

// The watcher starts with the first listener and runs until destruction. Listeners are called with
// listenMutex_ held, so once this returns the previous one gets no more calls; a listener must not
// call this or FinishRun from inside Waited or Verdict.
void SqliteStorage::ListenForVerdicts(VerdictListener* listener) {
    std::lock_guard lock(listenMutex_);
    listener_ = listener;
    if (listener && !watcher_.joinable())
        watcher_ = std::thread([this] { WatchVerdicts(); });
}

// Keeps a connection of its own because data_version changes with commits by other connections,
// the pool's among them, and its values compare only on the same connection. The mutex is released
// while waiting and held through a check. A run finished in this process can be told twice if
// Waited still names it.
void SqliteStorage::WatchVerdicts() {
    std::unique_ptr<Connection> db;
    // Matches no version yet, so the first check goes on to the query; a failed check puts it back
    // for the same effect.
    long long version = -1;
    std::unique_lock lock(listenMutex_);
    while (!closing_.wait_for(lock, kVerdictCheck, [this] { return closed_; })) {
        if (!listener_)
            continue;
        // The version read first: a verdict committed after it is found by the next check.
        try {
            if (!db)
                db = std::make_unique<Connection>(path_);
            Statement changed(*db, "PRAGMA data_version");
            changed.Step();
            if (changed.Int(0) == version)
                continue;
            version = changed.Int(0);
            // The ids become one JSON array, runs 12 and 15 giving [12,15], so that one prepared
            // statement serves a list of any length. A lone bracket means that no run is waited
            // for.
            std::string waited = "[";
            for (const std::string& run : listener_->Waited())
                waited += (waited.size() > 1 ? "," : "") + run;
            if (waited.size() == 1)
                continue;
            Statement done(*db,
                           "SELECT id FROM runs WHERE state = 2 AND id IN (SELECT value FROM "
                           "json_each(?))");
            done.Bind(1, waited + "]");
            while (done.Step())
                listener_->Verdict(std::to_string(done.Int(0)));
        } catch (const StorageError&) {
            // Logged where it failed; the next check tries again.
            version = -1;
        }
    }
}

// Gives the connection returned last, or opens one while fewer than 16 exist, or else waits for
// Give.
std::unique_ptr<SqliteStorage::Connection> SqliteStorage::Take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty() || open_ < kMaxConnections; });
    if (!idle_.empty()) {
        std::unique_ptr<Connection> db = std::move(idle_.back());
        idle_.pop_back();
        return db;
    }
    // Counted before it is opened, as opening runs without the mutex: with 15 open, two threads
    // arriving together make one the 16th and leave the other waiting. If opening fails, the place
    // is given back and a waiter woken.
    ++open_;
    lock.unlock();
    try {
        auto db = std::make_unique<Connection>(path_);
        // FULL syncs the log at each commit, so that a commit survives a power loss. This and the
        // bounds belong to the connection, not the file, so each new one needs them.
        Execute(*db, "PRAGMA synchronous=FULL");
        Execute(*db, kConnectionBounds);
        return db;
    } catch (const StorageError&) {
        lock.lock();
        --open_;
        available_.notify_one();
        throw;
    }
}

void SqliteStorage::Give(std::unique_ptr<Connection> db) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(db));
    available_.notify_one();
}

void SqliteStorage::AddDevice(const DeviceRecord& device) {
    Lease db(*this);
    Statement s(db, "INSERT INTO devices (id, name, key, public_key) VALUES (?, ?, '', ?)");
    s.Bind(1, device.id).Bind(2, device.name).Bind(3, device.publicKey).Step();
}

std::optional<DeviceRecord> SqliteStorage::FindDevice(const std::string& id) {
    Lease db(*this);
    Statement s(db, "SELECT name, public_key, banned FROM devices WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    return DeviceRecord{id, s.Text(0), s.Text(1), s.Int(2) != 0};
}

void SqliteStorage::SetName(const std::string& id, const std::string& name) {
    Lease db(*this);
    Statement(db, "UPDATE devices SET name = ? WHERE id = ?").Bind(1, name).Bind(2, id).Step();
}

// True for a signature not yet stored. The insert itself decides, so of two requests carrying the
// same one at once a single one gets true. A signature dated 300 seconds ahead still passes
// SignatureHolds 600 seconds later, so a shorter keepSeconds would forget it too early.
bool SqliteStorage::RememberSignature(const std::string& signature, long long keepSeconds) {
    Lease db(*this);
    const long long now = UnixNow();
    Statement(db, "DELETE FROM signatures WHERE expires < ?").Bind(1, now).Step();
    Statement s(db, "INSERT OR IGNORE INTO signatures (signature, expires) VALUES (?, ?)");
    s.Bind(1, signature).Bind(2, now + keepSeconds).Step();
    return sqlite3_changes(db) == 1;
}

// The first value stored wins: made is kept only when there is none, and processes sharing the
// file get the same secret back.
std::string SqliteStorage::KeepDailySecret(const std::string& made) {
    Lease db(*this);
    Statement(db, "INSERT OR IGNORE INTO secrets (name, value) VALUES ('daily', ?)")
        .Bind(1, made)
        .Step();
    Statement s(db, "SELECT value FROM secrets WHERE name = 'daily'");
    s.Step();
    return s.Text(0);
}

// Queues a run or gives the reason why not. A run known by its identity is answered before the
// caps are looked at, so sending it again is not rate limited. The transaction keeps other offers
// out between the checks and the insert.
Offered SqliteStorage::OfferRun(const NewRun& run, const WaitingCaps& caps) {
    Lease db(*this);
    return InTransaction(db, [&]() -> Offered {
        Statement known(db, "SELECT id, device, reason, claim FROM runs WHERE hash = ?");
        known.Bind(1, run.identity);
        if (known.Step()) {
            const std::string id = std::to_string(known.Int(0));
            if (known.Text(1) != run.device)
                return {Reason::Duplicate, ""};
            // Only a run refused as a mismatch and now offered with another claim is queued again,
            // under its old id; otherwise the device just gets that id.
            if (known.Text(2) != Code(Reason::Mismatch) || known.Int(3) == run.claim)
                return {Reason::None, id};
            if (const Reason r = Capped(db, run, caps); r != Reason::None)
                return {r, ""};
            Statement(
                db,
                "UPDATE runs SET claim = ?, replay = ?, address = ?, queued_at = ?, state = 0, "
                "reason = NULL, score = NULL, taken_by = NULL, taken_at = NULL WHERE id = ?")
                .Bind(1, run.claim)
                .BindBlob(2, run.replay)
                .Bind(3, run.address)
                .Bind(4, UnixNow())
                .Bind(5, known.Int(0))
                .Step();
            return {Reason::None, id};
        }
        // A seed belongs to the first device whose run with it was queued; an empty seed is not
        // checked.
        if (!run.seed.empty()) {
            Statement owner(db, "SELECT device FROM seeds WHERE seed = ?");
            owner.Bind(1, run.seed);
            if (owner.Step() && owner.Text(0) != run.device)
                return {Reason::Copied, ""};
        }
        if (const Reason r = Capped(db, run, caps); r != Reason::None)
            return {r, ""};
        Statement(
            db,
            "INSERT INTO runs (device, hash, claim, replay, address, board, queued_at) VALUES "
            "(?, ?, ?, ?, ?, ?, ?)")
            .Bind(1, run.device)
            .Bind(2, run.identity)
            .Bind(3, run.claim)
            .BindBlob(4, run.replay)
            .Bind(5, run.address)
            .Bind(6, run.board)
            .Bind(7, UnixNow())
            .Step();
        const std::string id = std::to_string(sqlite3_last_insert_rowid(db));
        if (!run.seed.empty())
            Statement(db, "INSERT OR IGNORE INTO seeds (seed, device) VALUES (?, ?)")
                .Bind(1, run.seed)
                .Bind(2, run.device)
                .Step();
        return {Reason::None, id};
    });
}

// Counts queued and taken runs before the new one is added, hence >=: with perDevice at 3, three
// waiting runs refuse a fourth. Call it inside the caller's transaction, or two offers at once
// could both find room.
Reason SqliteStorage::Capped(Connection& db, const NewRun& run, const WaitingCaps& caps) {
    Statement byDevice(db, "SELECT COUNT(*) FROM runs WHERE device = ? AND state < 2");
    byDevice.Bind(1, run.device).Step();
    Statement byAddress(db, "SELECT COUNT(*) FROM runs WHERE address = ? AND state < 2");
    byAddress.Bind(1, run.address).Step();
    return byDevice.Int(0) >= caps.perDevice || byAddress.Int(0) >= caps.perAddress
               ? Reason::RateLimited
               : Reason::None;
}

// One UPDATE finds, marks and returns the run, so two verifiers cannot take the same queued row.
// Queued runs go first, by id, then those taken more than 60 seconds ago: one taken at 1000 can be
// taken again from 1061.
std::optional<QueuedRun> SqliteStorage::TakeRun(const std::string& consumer) {
    Lease db(*this);
    const long long now = UnixNow();
    Statement s(db,
                "UPDATE runs SET state = 1, taken_by = ?, taken_at = ? WHERE id = (SELECT id FROM "
                "runs WHERE state = 0 OR (state = 1 AND taken_at < ?) ORDER BY state, id LIMIT 1) "
                "RETURNING id, device, claim, replay, board");
    s.Bind(1, consumer).Bind(2, now).Bind(3, now - kRetakeAfterSeconds);
    if (!s.Step())
        return std::nullopt;
    QueuedRun run{std::to_string(s.Int(0)), s.Text(1), s.Int(2), s.Text(3), s.Text(4), ""};
    // Stepped to its end because the update commits when the statement finishes: a failing commit
    // throws here, where the reset in the destructor would drop the error.
    while (s.Step()) {
    }
    return run;
}

std::optional<QueuedRun> SqliteStorage::NextRun(const std::string& consumer,
                                                std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    // Tries at least once, even with no wait. Polling also finds runs queued by other processes,
    // and TakeRun gives its connection back before each sleep.
    for (;;) {
        if (auto run = TakeRun(consumer))
            return run;
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Records the verdict and, for an accepted run, its best scores and marks, in one transaction.
// Gives the final reason, which can be Copied where the caller passed None. The id must be a
// decimal number, as std::stoll throws on other text.
Reason SqliteStorage::FinishRun(const QueuedRun& run, Reason reason, long long score,
                                const std::vector<uint64_t>& marks) {
    const long long id = std::stoll(run.id);
    {
        // The inner block commits and gives the connection back before the listener is told, so
        // that a Status read after the call finds the verdict.
        Lease db(*this);
        reason = InTransaction(db, [&] {
            // Checked under the write lock: of two devices' runs sharing a mark, the one finished
            // first stores it and the other is refused.
            if (reason == Reason::None && !run.board.empty() && CopiesADaily(db, run, marks))
                reason = Reason::Copied;
            const bool accepted = reason == Reason::None;
            // A refused run loses its replay but keeps its row, so that OfferRun still knows its
            // hash.
            Statement(db,
                      "UPDATE runs SET state = 2, reason = ?, score = ?, replay = CASE WHEN ? THEN "
                      "replay ELSE X'' END WHERE id = ?")
                .Bind(1, std::string(Code(reason)))
                .Bind(2, score)
                .Bind(3, accepted ? 1LL : 0LL)
                .Bind(4, id)
                .Step();
            if (!accepted)
                return reason;
            // A device has one row a board, replaced only by a higher score: an equal one keeps
            // the older run, and with it the better place among ties. A run without a board counts
            // on "all" alone.
            for (const std::string& board : {std::string("all"), run.board})
                if (!board.empty())
                    Statement(db,
                              "INSERT INTO best (board, device, score, run) VALUES (?, ?, ?, ?) "
                              "ON CONFLICT (board, device) DO UPDATE SET score = excluded.score, "
                              "run = excluded.run WHERE excluded.score > best.score")
                        .Bind(1, board)
                        .Bind(2, run.device)
                        .Bind(3, score)
                        .Bind(4, id)
                        .Step();
            for (const uint64_t mark : marks)
                Statement(db,
                          "INSERT OR IGNORE INTO daily_marks (board, mark, device) VALUES (?, ?, "
                          "?)")
                    .Bind(1, run.board)
                    .Bind(2, static_cast<long long>(mark))
                    .Bind(3, run.device)
                    .Step();
            return reason;
        });
    }
    std::lock_guard lock(listenMutex_);
    if (listener_)
        listener_->Verdict(run.id);
    return reason;
}

// One mark held by another device on the same board is enough; the device's own marks do not
// count, nor do those of other boards.
bool SqliteStorage::CopiesADaily(Connection& db, const QueuedRun& run,
                                 const std::vector<uint64_t>& marks) {
    for (const uint64_t mark : marks) {
        Statement owner(db, "SELECT device FROM daily_marks WHERE board = ? AND mark = ?");
        owner.Bind(1, run.board).Bind(2, static_cast<long long>(mark));
        if (owner.Step() && owner.Text(0) != run.device)
            return true;
    }
    return false;
}

// A device's row on a board with its rank. A score of 1000 is in bucket 3: with 40 scores in
// higher buckets, 5 from 1001 to 1023 and 2 equal ones from earlier runs, the rank is 1 + 40 + 5 +
// 2 = 48. Top, Around and ReplayAt sort by the same order, so a change to it has to be made in all
// of them.
std::optional<SqliteStorage::Placed> SqliteStorage::RowOf(Connection& db, const std::string& board,
                                                          const std::string& device) {
    // Counting every row above would take a walk of the rank index as long as the rank; the
    // scores are counted in buckets of 256 instead, and only the row's own bucket is walked.
    Statement s(
        db,
        "SELECT b.score, 1 + (SELECT COALESCE(SUM(n), 0) FROM best_counts c WHERE c.board = "
        "b.board AND c.bucket > (b.score >> 8)) + (SELECT COUNT(*) FROM best o WHERE "
        "o.board = b.board AND o.score > b.score AND o.score < (((b.score >> 8) + 1) << "
        "8)) + (SELECT COUNT(*) FROM best o WHERE o.board = b.board AND o.score = b.score "
        "AND (o.run < b.run OR (o.run = b.run AND o.device > b.device))), b.run FROM best b "
        "WHERE b.board = ? AND b.device = ?");
    s.Bind(1, board).Bind(2, device);
    if (!s.Step())
        return std::nullopt;
    return Placed{s.Int(1), s.Int(0), s.Int(2)};
}

std::optional<RunStatus> SqliteStorage::Status(const std::string& runId) {
    long long id = 0;
    // The whole text has to be a number: an empty one or "12x" names no run.
    if (const auto [end, ec] = std::from_chars(runId.data(), runId.data() + runId.size(), id);
        ec != std::errc() || end != runId.data() + runId.size())
        return std::nullopt;
    Lease db(*this);
    Statement s(db, "SELECT state, reason, score, device, board FROM runs WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    RunStatus status;
    status.id = runId;
    if (s.Int(0) != kDone)
        return status;
    status.reason = FromCode(s.Text(1));
    status.state = status.reason == Reason::None ? RunState::Accepted : RunState::Refused;
    status.score = s.Int(2);
    if (status.state != RunState::Accepted)
        return status;
    const std::string device = s.Text(3);
    if (!s.Text(4).empty())
        status.board = s.Text(4);
    // The ranks are those of the device's best row, which may come from another run than this one.
    if (const auto row = RowOf(db, "all", device))
        status.allRank = row->rank;
    // Stands for a run without a board of its own, and where the device has no row on that board.
    status.rank = status.allRank;
    if (status.board != "all")
        if (const auto row = RowOf(db, status.board, device))
            status.rank = row->rank;
    return status;
}

std::vector<BoardRow> SqliteStorage::Top(const std::string& board, int limit) {
    Lease db(*this);
    Statement s(db,
                "SELECT b.device, b.score, d.name FROM best b JOIN devices d ON d.id = b.device "
                "WHERE b.board = ? ORDER BY b.score DESC, b.run, b.device DESC LIMIT ?");
    s.Bind(1, board).Bind(2, static_cast<long long>(limit));
    std::vector<BoardRow> rows;
    while (s.Step())
        rows.push_back({static_cast<long long>(rows.size()) + 1, s.Text(2), s.Int(1), s.Text(0)});
    return rows;
}

// Up to radius rows on each side of the device's own, best first; empty when it has none. With
// rank 10 and radius 2, above gives ranks 9 and 8, reversed to 8 and 9, and below gives 10, 11 and
// 12.
std::vector<BoardRow> SqliteStorage::Around(const std::string& board, const std::string& device,
                                            int radius) {
    Lease db(*this);
    const std::optional<Placed> own = RowOf(db, board, device);
    if (!own)
        return {};
    // The neighbours are found from the row's own place in the rank index, not counted to.
    Statement above(
        db,
        "SELECT b.device, b.score, d.name FROM best b JOIN devices d ON d.id = b.device "
        "WHERE b.board = ?1 AND (b.score > ?2 OR (b.score = ?2 AND (b.run < ?3 OR (b.run = ?3 "
        "AND b.device > ?4)))) ORDER BY b.score, b.run DESC, b.device LIMIT ?5");
    above.Bind(1, board)
        .Bind(2, own->score)
        .Bind(3, own->run)
        .Bind(4, device)
        .Bind(5, static_cast<long long>(radius));
    std::vector<BoardRow> rows;
    while (above.Step())
        rows.push_back({own->rank - static_cast<long long>(rows.size()) - 1, above.Text(2),
                        above.Int(1), above.Text(0)});
    std::reverse(rows.begin(), rows.end());
    Statement below(
        db,
        "SELECT b.device, b.score, d.name FROM best b JOIN devices d ON d.id = b.device "
        "WHERE b.board = ?1 AND (b.score < ?2 OR (b.score = ?2 AND (b.run > ?3 OR (b.run = ?3 "
        "AND b.device <= ?4)))) ORDER BY b.score DESC, b.run, b.device DESC LIMIT ?5");
    // The condition device <= ?4 lets the device's own row in, so this half asks for one row more.
    below.Bind(1, board)
        .Bind(2, own->score)
        .Bind(3, own->run)
        .Bind(4, device)
        .Bind(5, radius + 1LL);
    for (long long rank = own->rank; below.Step(); ++rank)
        rows.push_back({rank, below.Text(2), below.Int(1), below.Text(0)});
    return rows;
}

// Ranks count from 1, so rank 3 skips two rows. Past the end of the board there is no replay.
std::optional<std::string> SqliteStorage::ReplayAt(const std::string& board, long long rank) {
    Lease db(*this);
    Statement s(db,
                "SELECT r.replay FROM (SELECT run FROM best WHERE board = ? ORDER BY score DESC, "
                "run, device DESC LIMIT 1 OFFSET ?) b JOIN runs r ON r.id = b.run");
    s.Bind(1, board).Bind(2, rank - 1);
    if (!s.Step())
        return std::nullopt;
    return s.Text(0);
}

// How many runs wait, and for how many seconds the oldest has. The aggregate gives one row even
// when none wait; the age is then 0.
QueueState SqliteStorage::Queue() {
    Lease db(*this);
    // A run queued before the time was kept counts as queued now.
    Statement s(db, "SELECT COUNT(*), MIN(COALESCE(queued_at, ?)) FROM runs WHERE state < 2");
    const long long now = UnixNow();
    s.Bind(1, now).Step();
    return {s.Int(0), s.Int(0) ? static_cast<double>(now - s.Int(1)) : 0.0};
}

namespace {

std::optional<long long> RunNumber(const std::string& id) {
    long long n = 0;
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
    if (ec != std::errc() || end != id.data() + id.size())
        return std::nullopt;
    return n;
}

}  // namespace

std::string SqliteStorage::BestRunOf(const std::string& board, const std::string& device) {
    Lease db(*this);
    Statement s(db, "SELECT run FROM best WHERE board = ? AND device = ?");
    s.Bind(1, board).Bind(2, device);
    return s.Step() ? std::to_string(s.Int(0)) : "";
}

// Takes the run off its boards and out of the file. The device's next best is not looked for, so
// it has no row there until its next accepted run. The seed and marks stay.
bool SqliteStorage::RemoveRun(const std::string& runId) {
    const std::optional<long long> id = RunNumber(runId);
    if (!id)
        return false;
    Lease db(*this);
    return InTransaction(db, [&] {
        Statement(db, "DELETE FROM best WHERE run = ?").Bind(1, *id).Step();
        Statement(db, "DELETE FROM runs WHERE id = ?").Bind(1, *id).Step();
        // Counts the last statement alone, the one on runs, without the rows changed by triggers.
        return sqlite3_changes(db) == 1;
    });
}

bool SqliteStorage::BanDevice(const std::string& id) {
    Lease db(*this);
    return InTransaction(db, [&] {
        Statement(db, "UPDATE devices SET banned = 1 WHERE id = ?").Bind(1, id).Step();
        // Read before the next DELETE replaces the count. A device already banned still counts as
        // found.
        const bool found = sqlite3_changes(db) == 1;
        Statement(db, "DELETE FROM best WHERE device = ?").Bind(1, id).Step();
        return found;
    });
}

// The devices row goes last, so that sqlite3_changes tells whether the device existed. Its seeds
// and marks become free for other devices.
bool SqliteStorage::DeleteDevice(const std::string& id) {
    Lease db(*this);
    return InTransaction(db, [&] {
        Statement(db, "DELETE FROM best WHERE device = ?").Bind(1, id).Step();
        Statement(db, "DELETE FROM runs WHERE device = ?").Bind(1, id).Step();
        Statement(db, "DELETE FROM seeds WHERE device = ?").Bind(1, id).Step();
        Statement(db, "DELETE FROM daily_marks WHERE device = ?").Bind(1, id).Step();
        Statement(db, "DELETE FROM devices WHERE id = ?").Bind(1, id).Step();
        return sqlite3_changes(db) == 1;
    });
}

std::optional<DeviceData> SqliteStorage::ExportDevice(const std::string& id) {
    // Called before the Lease below, as FindDevice takes one of its own.
    std::optional<DeviceRecord> device = FindDevice(id);
    if (!device)
        return std::nullopt;
    DeviceData data{std::move(*device), {}, {}};
    Lease db(*this);
    Statement runs(db,
                   "SELECT id, state, reason, claim, score, replay FROM runs WHERE device = ? "
                   "ORDER BY id");
    runs.Bind(1, id);
    static constexpr const char* kStates[] = {"queued", "taken", "done"};
    while (runs.Step())
        data.runs.push_back({std::to_string(runs.Int(0)),
                             kStates[std::clamp(runs.Int(1), 0LL, 2LL)], runs.Text(2), runs.Int(3),
                             runs.Int(4), runs.Text(5)});
    Statement boards(db, "SELECT board FROM best WHERE device = ? ORDER BY board");
    boards.Bind(1, id);
    std::vector<std::string> names;
    while (boards.Step())
        names.push_back(boards.Text(0));
    for (const std::string& board : names)
        if (const std::optional<Placed> row = RowOf(db, board, id))
            data.rows.push_back({board, {row->rank, data.device.name, row->score, id}});
    return data;
}

// Empties replays but keeps the rows, and gives how many it emptied, leaving out those already
// empty. Refused runs lose theirs at any age, accepted ones when queued before the given time and
// on no board, since ReplayAt reads the others. A run without queued_at counts as queued at 0.
long long SqliteStorage::DropReplays(long long before) {
    Lease db(*this);
    Statement(db,
              "UPDATE runs SET replay = X'' WHERE state = 2 AND length(replay) > 0 AND (reason != "
              "'' OR (COALESCE(queued_at, 0) < ? AND id NOT IN (SELECT run FROM best)))")
        .Bind(1, before)
        .Step();
    return sqlite3_changes(db);
}

void SqliteStorage::Backup(const std::string& path) {
    Lease db(*this);
    sqlite3* copy = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // Page by page, so that the server's writers wait for a step at a time, not the whole.
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db, "main");
        if (backup) {
            // SQLITE_OK means that pages are left, and SQLITE_DONE ends the loop. Busy or locked
            // is not final: the step is tried again after a short sleep.
            do {
                rc = sqlite3_backup_step(backup, kBackupPagesPerStep);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    std::this_thread::sleep_for(kPollInterval);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            rc = sqlite3_backup_finish(backup);
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    // The text belongs to the handle, so it is copied before the close; a handle whose opening
    // failed is closed too.
    const std::string message = rc == SQLITE_OK ? "" : sqlite3_errmsg(copy);
    sqlite3_close(copy);
    if (!message.empty()) {
        LogError(kModule, "backup to \"" + path + "\": " + message);
        throw StorageError("backup to \"" + path + "\": " + message);
    }
}

}  // namespace orbit::server
