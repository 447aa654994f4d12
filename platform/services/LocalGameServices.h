#pragma once

#include <string>

#include "platform/services/GameServices.h"

struct sqlite3;

namespace orbit {

/// Game services kept on this machine: the local player (named after $USER, else "Player") signs
/// in at once (answered in a later frame), and each board keeps every player's best score in the
/// table "leaderboard_scores" of the game's database (its own connection to the file the
/// key–value store uses).
///
/// Stored scores that are damaged or out of range (not a whole number, negative, above
/// `kMaxScore`) are never returned; the first such find is logged once as a warning. A report
/// while signed out, or of a score out of range, fails: `done(false)` and a log line.
class LocalGameServices final : public GameServices {
public:
    static constexpr long long kMaxScore = 1'000'000'000'000;

    /// Opens (or creates) the score table in the SQLite file at `databasePath` (":memory:" for a
    /// private one); a failure is logged and every later report and load fails. Open it after the
    /// key–value store, which sets the file up (and sets a damaged one aside).
    LocalGameServices(World& world, const std::string& databasePath);
    ~LocalGameServices() override;
    LocalGameServices(const LocalGameServices&) = delete;
    LocalGameServices& operator=(const LocalGameServices&) = delete;

    void Authenticate(Done done) override;
    bool IsAuthenticated() const override { return authenticated_; }
    std::string LocalUserName() const override;
    std::string LocalUserId() const override;
    bool IsUnderage() const override { return false; }

    void ReportScore(long long score, std::string leaderboardId, Done done) override;
    std::vector<LeaderboardRow> TopScores(std::string_view leaderboardId, int count) override;

private:
    struct Row {
        std::string playerId;
        std::string name;
        long long score;
    };

    void LoadScores(Leaderboard& board, Done done) override;
    /// Every valid row of a board, best first; damaged rows are skipped (and logged once).
    std::vector<Row> ReadBoard(std::string_view leaderboardId);
    void Fail(std::string_view what);

    sqlite3* db_ = nullptr;
    std::string playerName_;
    bool authenticated_ = false;
    bool warnedDamaged_ = false;
};

}  // namespace orbit
