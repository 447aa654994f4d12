/*
 * Answers sign-in, score reports and board reads from a SQLite table with one row per board and
 * player. Reports are written at once and only their result waits in the answer queue, while
 * sign-in and LoadScores do their work when the queued answer runs. TopScores and LoadScores both
 * go through ReadBoard, which filters and sorts the rows. A null db_ makes reports fail and boards
 * read as empty; reports also need a sign-in that has been delivered.
 */
#include "platform/services/LocalGameServices.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/services/ServiceDatabase.h"

namespace orbit {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS leaderboard_scores ("
    " board TEXT NOT NULL, player_id TEXT NOT NULL, player_name TEXT NOT NULL, score INTEGER,"
    " PRIMARY KEY (board, player_id))";

// Keeps each player's best; a stored score that is not a valid one is replaced by the report.
constexpr const char* kReport =
    "INSERT INTO leaderboard_scores (board, player_id, player_name, score) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (board, player_id) DO UPDATE SET player_name = excluded.player_name,"
    " score = CASE WHEN typeof(score) = 'integer' AND score BETWEEN 0 AND ?5"
    " AND score >= excluded.score THEN score ELSE excluded.score END";

constexpr const char* kReadBoard =
    "SELECT player_id, player_name, score FROM leaderboard_scores WHERE board = ?1";

}  // namespace

LocalGameServices::LocalGameServices(World& world, const std::string& databasePath)
    : GameServices(world) {
    playerName_ = LocalPlayerName();
    db_ = OpenServiceTables(databasePath, kCreateTable, "open the score table", world.GetLog());
}

LocalGameServices::~LocalGameServices() {
    sqlite3_close(db_);
}

void LocalGameServices::Fail(std::string_view what) {
    LogDatabaseError(world_.GetLog(), db_, what);
}

std::string LocalGameServices::LocalUserName() const {
    return authenticated_ ? playerName_ : std::string();
}

std::string LocalGameServices::LocalUserId() const {
    return authenticated_ ? "local:" + playerName_ : std::string();
}

void LocalGameServices::Authenticate(Done done) {
    // The flag flips when the answer runs, so a score reported right after this call in the same
    // frame still counts as signed out.
    Answer([this, done = std::move(done)] {
        authenticated_ = true;
        if (done)
            done(true);
    });
}

void LocalGameServices::ReportScore(long long score, std::string leaderboardId, Done done) {
    bool saved = false;
    if (!authenticated_) {
        world_.GetLog().Warning("services: not signed in, the score " + std::to_string(score) +
                                " was not reported");
    } else if (score < 0 || score > kMaxScore) {
        world_.GetLog().Warning("services: the score " + std::to_string(score) +
                                " is out of range and was not reported");
    } else if (db_) {
        SqliteStatement report(db_, kReport);
        report.Bind(1, leaderboardId);
        report.Bind(2, LocalUserId());
        report.Bind(3, playerName_);
        sqlite3_bind_int64(report.handle, 4, score);
        // The upper bound lets the upsert tell a valid stored best from a damaged one: with 500
        // stored, a report of 300 leaves 500, but over a stored -7 it writes 300.
        sqlite3_bind_int64(report.handle, 5, kMaxScore);
        saved = sqlite3_step(report.handle) == SQLITE_DONE;
        if (!saved)
            Fail("cannot save the score on leaderboard \"" + leaderboardId + "\"");
    }
    Answer([done = std::move(done), saved] {
        if (done)
            done(saved);
    });
}

std::vector<LocalGameServices::Row> LocalGameServices::ReadBoard(std::string_view leaderboardId) {
    std::vector<Row> rows;
    if (!db_)
        return rows;
    SqliteStatement read(db_, kReadBoard);
    read.Bind(1, leaderboardId);
    int damaged = 0;
    int step;
    while ((step = sqlite3_step(read.handle)) == SQLITE_ROW) {
        const long long score = sqlite3_column_int64(read.handle, 2);
        if (sqlite3_column_type(read.handle, 2) != SQLITE_INTEGER || score < 0 ||
            score > kMaxScore) {
            ++damaged;
            continue;
        }
        rows.push_back({read.Text(0), read.Text(1), score});
    }
    // Rows read before a failing step are still returned.
    if (step != SQLITE_DONE)
        Fail("cannot read leaderboard \"" + std::string(leaderboardId) + "\"");
    if (damaged > 0 && !warnedDamaged_) {
        world_.GetLog().Warning("services: ignored " + std::to_string(damaged) +
                                " damaged score(s) on leaderboard \"" + std::string(leaderboardId) +
                                "\"");
        warnedDamaged_ = true;
    }
    // Equal scores go by name, so the order does not depend on the table: Bob 500, Ann 500 and Cy
    // 700 come out as Cy, Ann, Bob.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.score != b.score ? a.score > b.score : a.name < b.name;
    });
    return rows;
}

std::vector<LeaderboardRow> LocalGameServices::TopScores(std::string_view leaderboardId,
                                                         int count) {
    std::vector<LeaderboardRow> top;
    if (count <= 0)
        return top;
    // Built from the name, as LocalUserId() is empty while signed out and the player's own row is
    // marked even then.
    const std::string localId = "local:" + playerName_;
    for (Row& r : ReadBoard(leaderboardId)) {
        if (static_cast<int>(top.size()) == count)
            break;
        // The rank stays 0, so the row's order gives its place.
        top.push_back({std::move(r.name), r.score, r.playerId == localId});
    }
    return top;
}

void LocalGameServices::LoadScores(Leaderboard& board, Done done) {
    // Holds the handle weakly: if the game lets go of the board before the answer runs, nothing is
    // loaded and done is not called.
    Answer([this, board = board.weak_from_this(), done = std::move(done)] {
        std::shared_ptr<Leaderboard> b = board.lock();
        if (!b)
            return;
        std::optional<long long> own;
        if (authenticated_)
            for (const Row& r : ReadBoard(b->Id()))
                if (r.playerId == LocalUserId())
                    own = r.score;
        // Set even when no row was found, which clears a score left by an earlier load.
        b->SetLocalUserScore(own);
        if (done)
            done(authenticated_ && db_);
    });
}

}  // namespace orbit
