/*
 * Registers this device with a score server, sends it signed replays of runs, and fetches its
 * boards and daily challenge. A queued run is first written to SQLite; OnFrameEnd then picks the
 * run due next, Send signs and posts it, Answered asks on until there is a verdict, and Settle
 * deletes the row or sets its next try. Two fields steer that loop: sending_ keeps one queued run
 * in flight at a time, and nextTry_ spares the database a query while nothing is due. Without a
 * database a run gets a single try. Work moves forward only while OnFrameEnd is called, since that
 * is where the signer and the HTTP client are polled.
 */
#include "platform/services/OnlineGameServices.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>

#include "platform/services/ServiceDatabase.h"

namespace orbit {

namespace {

// Keys and runs are both stored per server address, so switching servers leaves the other server's
// identity and waiting runs untouched. The default next_try of 0 makes a new run due at once.
constexpr const char* kCreateTables =
    "CREATE TABLE IF NOT EXISTS online_keys ("
    " server TEXT PRIMARY KEY NOT NULL, device TEXT NOT NULL, private_key TEXT NOT NULL);"
    // The secrets of the devices of before, which servers no longer take.
    "DROP TABLE IF EXISTS online_devices;"
    "CREATE TABLE IF NOT EXISTS online_runs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, server TEXT NOT NULL, claim INTEGER NOT NULL,"
    " replay BLOB NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,"
    " next_try INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS online_settings (name TEXT PRIMARY KEY NOT NULL, value TEXT)";
constexpr const char* kReadSetting = "SELECT value FROM online_settings WHERE name = ?1";
constexpr const char* kReadDevice = "SELECT device, private_key FROM online_keys WHERE server = ?1";
constexpr const char* kSaveDevice =
    "INSERT OR REPLACE INTO online_keys (server, device, private_key) VALUES (?1, ?2, ?3)";
constexpr const char* kQueue =
    "INSERT INTO online_runs (server, claim, replay) VALUES (?1, ?2, ?3)";
// The earliest due time comes first and the id breaks ties, so a new run (next_try 0) goes ahead
// of an older one waiting for its retry, and equally due runs go in the order they were queued.
constexpr const char* kNextRun =
    "SELECT id, claim, replay, attempts, next_try FROM online_runs WHERE server = ?1"
    " ORDER BY next_try, id LIMIT 1";
constexpr const char* kCountRuns = "SELECT count(*) FROM online_runs WHERE server = ?1";
constexpr const char* kDropRun = "DELETE FROM online_runs WHERE id = ?1";
constexpr const char* kRetryRun =
    "UPDATE online_runs SET attempts = ?2, next_try = ?3 WHERE id = ?1";

// A time the clock does not reach: SendNextRun sets it when the table holds no run for this
// server, and stops querying until something puts nextTry_ back to 0.
constexpr long long kNever = std::numeric_limits<long long>::max();

/// Seconds to wait before try number `attempts + 1`: 2, 4, 8, ... up to the longest wait.
/// The saved game now holds a credential: only its owner may read it (and its journal files).
void KeepPrivate(const std::string& path) {
    namespace fs = std::filesystem;
    // Covers the database file and SQLite's write-ahead log and shared-memory files. Errors go
    // into ec and are dropped, so a journal file that does not exist at the moment is simply
    // passed over.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        fs::permissions(path + suffix, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
}

// The clamp keeps the shift between 1 and 16, so a large count can neither overflow nor wait less
// than 2 seconds: 1 gives 2, 3 gives 8, and from 16 on it is 65536, each cut to kMaxRetrySeconds.
long long RetryDelay(int attempts) {
    return std::min(OnlineGameServices::kMaxRetrySeconds, 1ll << std::clamp(attempts, 1, 16));
}

}  // namespace

std::string OnlineGameServices::StoredServerUrl(const std::string& databasePath) {
    sqlite3* db = nullptr;
    std::string url;
    // Opened read-only so that asking for the address does not create a database. The statement
    // lives in this inner block because sqlite3_close refuses a connection with open statements.
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        SqliteStatement read(db, kReadSetting);
        read.Bind(1, "ServerUrl");
        if (read.handle && sqlite3_step(read.handle) == SQLITE_ROW)
            url = read.Text(0);
    }
    // Also needed when opening failed, as SQLite usually hands back a connection even then;
    // closing a null one does nothing.
    sqlite3_close(db);
    // An address that is missing or not valid comes back as an empty string.
    return server::ValidUrl(url) ? url : "";
}

OnlineGameServices::OnlineGameServices(World& world, std::string serverUrl,
                                       const std::string& databasePath,
                                       std::unique_ptr<HttpClient> http)
    : GameServices(world),
      url_(std::move(serverUrl)),
      path_(databasePath),
      http_(std::move(http)),
      signer_(DeviceSigner::Make()),
      local_(world, databasePath) {
    local_.Authenticate(nullptr);
    db_ =
        OpenServiceTables(databasePath, kCreateTables, "keep runs for the server", world.GetLog());
    // With no database device_ stays empty, so Authenticate registers anew in each session.
    if (!db_)
        return;
    SqliteStatement read(db_, kReadDevice);
    read.Bind(1, url_);
    if (sqlite3_step(read.handle) == SQLITE_ROW) {
        server::Device device{read.Text(0), read.Text(1)};
        // A stored device that is not one the server could have issued is registered afresh.
        if (server::IsValid(device))
            device_ = std::move(device);
    }
}

OnlineGameServices::~OnlineGameServices() {
    sqlite3_close(db_);
}

void OnlineGameServices::Fail(std::string_view what) {
    LogDatabaseError(world_.GetLog(), db_, what);
}

long long OnlineGameServices::Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Name and id are both empty until a device is registered or read back, so an empty id means "not
// signed in".
std::string OnlineGameServices::LocalUserName() const {
    return device_ ? server::DisplayName(LocalPlayerName()) : std::string();
}

std::string OnlineGameServices::LocalUserId() const {
    return device_ ? device_->id : std::string();
}

// A known device is answered through Answer without asking the server. Otherwise the callers
// gather in signingIn_ and share one registration, since registering_ stops a second from
// starting. An empty callback may wait there too; it is skipped when the answers go out.
void OnlineGameServices::Authenticate(Done done) {
    if (device_) {
        Answer([done = std::move(done)] {
            if (done)
                done(true);
        });
        return;
    }
    signingIn_.push_back(std::move(done));
    if (!registering_)
        Register();
}

// Takes two steps, each answered by callback: make a key pair, then send its public half to get an
// id. The private half waits in the inner lambda until the id arrives, as the two are stored
// together. Every path must end in Registered, or registering_ stays set and later sign-ins wait
// for good.
void OnlineGameServices::Register() {
    registering_ = true;
    signer_->MakeKey([this](std::optional<DeviceKey> key) {
        if (!key) {
            world_.GetLog().Warning("services: cannot make this device's key pair");
            return Registered(std::nullopt);
        }
        http_->Send(server::RegisterDevice(url_, LocalPlayerName(), key->publicKey),
                    [this, privateKey = key->privateKey](HttpResponse response) {
                        std::optional<std::string> id = server::ParseDevice(response);
                        if (!id) {
                            world_.GetLog().Warning(
                                "services: cannot register this device with the server: " +
                                (response.status ? "HTTP " + std::to_string(response.status)
                                                 : response.error));
                            return Registered(std::nullopt);
                        }
                        Registered(server::Device{*id, privateKey});
                    });
    });
}

void OnlineGameServices::Registered(std::optional<server::Device> device) {
    registering_ = false;
    // A failed save is only logged: the device still counts as registered for this session, but
    // the next start will not find it.
    if (device && db_) {
        SqliteStatement save(db_, kSaveDevice);
        save.Bind(1, url_);
        save.Bind(2, device->id);
        save.Bind(3, device->privateKey);
        if (!Write(save))
            Fail("cannot keep this device's registration");
        KeepPrivate(path_);
    }
    device_ = std::move(device);
    std::vector<Done> waiting;
    // Empties the member before the answers go out, so a callback that calls Authenticate again
    // after a failure joins a new list and starts a new registration.
    waiting.swap(signingIn_);
    Answer([waiting = std::move(waiting), ok = device_.has_value()] {
        for (const Done& done : waiting)
            if (done)
                done(ok);
    });
}

// The score is dropped and success reported: this server is given replays through QueueRun or
// SubmitNow, not bare numbers.
void OnlineGameServices::ReportScore(long long, std::string, Done done) {
    Answer([done = std::move(done)] {
        if (done)
            done(true);
    });
}

std::vector<LeaderboardRow> OnlineGameServices::TopScores(std::string_view, int count) {
    // Serves the rows of the last board fetched, whatever id is asked for. Asking for 10 of 4 rows
    // gives 4, and a negative count gives none.
    const size_t n = std::min(lastBoard_.size(), static_cast<size_t>(std::max(count, 0)));
    return {lastBoard_.begin(), lastBoard_.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Ids that start with "daily-" go to the server unchanged; every other id shares the one main
// board.
std::string OnlineGameServices::ServerBoard(const std::string& leaderboardId) {
    return leaderboardId.starts_with("daily-") ? leaderboardId : kBoard;
}

void OnlineGameServices::LoadTopScores(std::string leaderboardId, int count,
                                       std::function<void(BoardView)> done) {
    http_->Send(server::Board(url_, ServerBoard(leaderboardId), count, LocalUserId()),
                [this, done = std::move(done)](HttpResponse response) {
                    std::optional<BoardView> view = server::ParseBoard(response, LocalUserId());
                    // A failed fetch leaves lastBoard_ as it was, so TopScores keeps its earlier
                    // rows while this caller gets an empty view.
                    if (view)
                        lastBoard_ = view->rows;
                    Answer([done, view = view.value_or(BoardView{{}, 0, true})] { done(view); });
                });
}

// FetchDaily calls back straight from the HTTP answer; this wrapper passes the result on through
// Answer, as the other loads do.
void OnlineGameServices::LoadDaily(std::function<void(std::optional<ServedDaily>)> done) {
    FetchDaily([this, done = std::move(done)](std::optional<ServedDaily> daily) {
        Answer([done, daily = std::move(daily)] { done(daily); });
    });
}

void OnlineGameServices::FetchDaily(std::function<void(std::optional<ServedDaily>)> got) {
    http_->Send(server::Daily(url_), [this, got = std::move(got)](HttpResponse response) {
        std::optional<ServedDaily> daily = server::ParseDaily(response);
        // Said where the day is played: the menu shows the local daily, and --daily warns.
        if (!daily && !warnedNoDaily_)
            world_.GetLog().Info(
                "services: cannot fetch today's challenge from the server (" +
                    (response.status == 200 ? std::string("its answer is no challenge")
                     : response.status      ? "HTTP " + std::to_string(response.status)
                                            : response.error) +
                    ")",
                LogEcho::FileOnly);
        warnedNoDaily_ = !daily;
        got(std::move(daily));
    });
}

void OnlineGameServices::LoadScores(Leaderboard& board, Done done) {
    // Holds the board weakly, so a request under way does not keep it alive. If the board is gone
    // when the answer comes, done is not called either; the same happens to a board no shared_ptr
    // owns. The score is set only when a returned row is the local player's, otherwise the old
    // value stays.
    LoadTopScores(kBoard, 10,
                  [board = board.weak_from_this(), done = std::move(done)](BoardView view) {
                      std::shared_ptr<Leaderboard> b = board.lock();
                      if (!b)
                          return;
                      for (const LeaderboardRow& row : view.rows)
                          if (row.isLocalPlayer)
                              b->SetLocalUserScore(row.score);
                      if (done)
                          done(!view.offline);
                  });
}

void OnlineGameServices::QueueRun(long long claim, std::vector<uint8_t> replay) {
    if (db_) {
        SqliteStatement queue(db_, kQueue);
        queue.Bind(1, url_);
        sqlite3_bind_int64(queue.handle, 2, claim);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on how
        // long the replay vector lives.
        sqlite3_bind_blob(queue.handle, 3, replay.data(), static_cast<int>(replay.size()),
                          SQLITE_TRANSIENT);
        if (Write(queue)) {
            // Wakes SendNextRun, which may be resting at kNever or waiting for another run's
            // retry.
            nextTry_ = 0;
            return;
        }
        Fail("cannot keep a run for the server");
    }
    // Not kept: one try, and whatever comes of it.
    ++counts_.submitted;
    // The id -1 stands for a run without a row: Settle counts and logs its verdict but leaves the
    // table alone, and a Retry answer means the run is given up.
    Send(claim, replay, [this](const server::SubmitAnswer& answer) { Settle(-1, 0, answer); });
}

// Goes past the queue, the counts and Settle: the caller gets the answer, and nothing here tries
// the run again.
void OnlineGameServices::SubmitNow(long long claim, std::vector<uint8_t> replay, Submitted done) {
    Send(claim, replay, [this, done = std::move(done)](const server::SubmitAnswer& answer) {
        Answer([done, answer] { done(answer); });
    });
}

void OnlineGameServices::Send(long long claim, const std::vector<uint8_t>& replay, Submitted done) {
    // Here done runs before Send returns, so callers must have their own state ready before they
    // call.
    if (!device_) {
        server::SubmitAnswer answer;
        answer.message = "this device is not registered with the server";
        done(answer);
        return;
    }
    // Shared because both the signing call and its callback need the request: its text is signed
    // first, then the signature is added to the same object. The time is the server's as last
    // estimated, not this device's own.
    auto request = std::make_shared<server::SignedRequest>(
        server::SubmitRun(url_, claim, replay, device_->id, Now() + clockOffset_));
    signer_->Sign(device_->privateKey, request->text,
                  [this, request, done = std::move(done)](std::optional<std::string> signature) {
                      if (!signature) {
                          server::SubmitAnswer answer;
                          answer.message = "this device cannot sign its runs now";
                          return done(answer);
                      }
                      server::AddSignature(*request, *signature);
                      http_->Send(std::move(request->request), [this, done](HttpResponse response) {
                          Answered(std::move(response), 0, done);
                      });
                  });
}

void OnlineGameServices::Answered(HttpResponse response, int asked, Submitted done) {
    server::SubmitAnswer answer = server::ParseSubmit(response, Now() + clockOffset_);
    // Learns how far this clock is off: with the server at 1030 and the device at 1000 the offset
    // is 30, and it is added to the time of later requests.
    if (answer.serverTime)
        clockOffset_ = *answer.serverTime - Now();
    if (response.status == 0 && answer.message.empty())
        answer.message = response.error;
    if (answer.verdict != server::Verdict::Queued)
        return done(answer);
    // Waiting for its verifier: asked again until its verdict comes; past that the run is sent
    // again later, which the server answers with the same run.
    if (asked == kStateAsks) {
        answer.verdict = server::Verdict::Retry;
        answer.message = "the server has not verified the run yet";
        return done(answer);
    }
    http_->Send(server::RunState(url_, answer.run, kStateWaitSeconds),
                [this, asked, done = std::move(done)](HttpResponse next) {
                    Answered(std::move(next), asked + 1, done);
                });
}

// Counts the rows for this server, including a run being sent, as its row stays until Settle drops
// it.
int OnlineGameServices::QueuedRuns() const {
    if (!db_)
        return 0;
    SqliteStatement count(db_, kCountRuns);
    count.Bind(1, url_);
    return sqlite3_step(count.handle) == SQLITE_ROW ? sqlite3_column_int(count.handle, 0) : 0;
}

void OnlineGameServices::SendNextRun() {
    // Runs every frame, so the cheap tests come first and the database is read only once nextTry_
    // has passed.
    if (!db_ || !device_ || sending_ || Now() < nextTry_)
        return;
    SqliteStatement next(db_, kNextRun);
    next.Bind(1, url_);
    if (sqlite3_step(next.handle) != SQLITE_ROW) {
        nextTry_ = kNever;
        return;
    }
    const long long id = sqlite3_column_int64(next.handle, 0);
    const long long claim = sqlite3_column_int64(next.handle, 1);
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(next.handle, 2));
    // The blob belongs to the statement and is valid only until that is stepped or finalised, so
    // the bytes are copied out.
    const std::vector<uint8_t> replay(bytes, bytes + sqlite3_column_bytes(next.handle, 2));
    const int attempts = sqlite3_column_int(next.handle, 3);
    // As the query returns the earliest run, its due time holds for the whole queue: if it lies
    // ahead, later frames wait for it without reading the table.
    nextTry_ = sqlite3_column_int64(next.handle, 4);
    if (Now() < nextTry_)
        return;
    // The insert succeeds only the first time an id is seen, so a run sent four times this session
    // counts as one submitted.
    if (sentThisSession_.insert(id).second)
        ++counts_.submitted;
    // Set before Send, because the callback clears it and may run before Send returns; set
    // afterwards, it could stay on and block the queue.
    sending_ = true;
    Send(claim, replay, [this, id, attempts](const server::SubmitAnswer& answer) {
        sending_ = false;
        Settle(id, attempts, answer);
    });
}

// Closes one try. Retry keeps the row with a later due time; any other verdict is final and
// deletes it, refusals included, so a refused run is not sent again.
void OnlineGameServices::Settle(long long id, int attempts, const server::SubmitAnswer& answer) {
    Log& log = world_.GetLog();
    if (answer.verdict == server::Verdict::Retry) {
        // Warns once per outage; the next final verdict clears the flag.
        if (!warnedUnreachable_)
            log.Warning("services: the server did not take a run now (" +
                        (answer.reason.empty() ? answer.message : answer.reason) +
                        "); it is kept and tried again later");
        warnedUnreachable_ = true;
        if (id < 0)
            return;
        SqliteStatement retry(db_, kRetryRun);
        sqlite3_bind_int64(retry.handle, 1, id);
        // A first failure at time 1000 stores 1 attempt and a next try at 1002; a second one at
        // 1002 stores 2 and 1006.
        sqlite3_bind_int(retry.handle, 2, attempts + 1);
        sqlite3_bind_int64(retry.handle, 3, Now() + RetryDelay(attempts + 1));
        if (!Write(retry))
            Fail("cannot keep a run's next try");
        // Looks at the table afresh instead of waiting out this run's delay, since another run may
        // be due already.
        nextTry_ = 0;
        return;
    }
    warnedUnreachable_ = false;
    if (answer.verdict == server::Verdict::Accepted) {
        ++counts_.accepted;
        log.Info("services: the server accepted a run: " + std::to_string(answer.score) +
                 " points, rank " + std::to_string(answer.rank));
    } else {
        ++counts_.refused;
        log.Warning("services: the server refused a run: " + answer.reason + " (" + answer.message +
                    ")");
    }
    if (id < 0)
        return;
    SqliteStatement drop(db_, kDropRun);
    sqlite3_bind_int64(drop.handle, 1, id);
    if (!Write(drop))
        Fail("cannot drop a run the server has answered");
    nextTry_ = 0;
}

void OnlineGameServices::OnFrameEnd() {
    // Polls first, so an answer that arrives now can clear sending_ and let SendNextRun start the
    // next run in the same frame.
    signer_->Poll();
    http_->Poll();
    SendNextRun();
    Update();
    local_.Update();
}

}  // namespace orbit
