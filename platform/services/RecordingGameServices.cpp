/*
 * Answers the game's service calls from values a test has set, and notes calls for it to check.
 * Completion callbacks go through Answer, so they run later and not inside the call, while
 * TopScores returns its rows at once. Authenticate and ReportScore fix their outcome when called,
 * so a test must choose it beforehand.
 */
#include "platform/services/RecordingGameServices.h"

#include <algorithm>

namespace orbit {

RecordingGameServices& RecordingGameServices::Install(World& world) {
    auto fake = std::make_unique<RecordingGameServices>(world);
    RecordingGameServices& ref = *fake;
    world.SetSystem<GameServices>(std::move(fake));
    return ref;
}

void RecordingGameServices::Authenticate(Done done) {
    ++authenticateCalls;
    Answer([this, done = std::move(done), ok = authenticateSucceeds] {
        // Set before done runs, so the callback already sees the new sign-in state.
        authenticated_ = ok;
        if (done)
            done(ok);
    });
}

std::shared_ptr<Leaderboard> RecordingGameServices::CreateLeaderboard() {
    std::shared_ptr<Leaderboard> board = GameServices::CreateLeaderboard();
    board->SetLocalUserScore(boardScore);
    return board;
}

void RecordingGameServices::ReportScore(long long score, std::string leaderboardId, Done done) {
    reports.push_back({score, std::move(leaderboardId)});
    Answer([done = std::move(done), ok = reportSucceeds] {
        if (done)
            done(ok);
    });
}

void RecordingGameServices::ShowLeaderboardUI(std::string leaderboardId) {
    shownLeaderboards.push_back(leaderboardId);
    GameServices::ShowLeaderboardUI(std::move(leaderboardId));
}

std::vector<LeaderboardRow> RecordingGameServices::TopScores(std::string_view, int count) {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size;
    // with 3 rows, -1 gives none and 5 gives 3.
    const size_t n = std::min(topScores.size(), static_cast<size_t>(std::max(count, 0)));
    return {topScores.begin(), topScores.begin() + static_cast<std::ptrdiff_t>(n)};
}

void RecordingGameServices::LoadTopScores(std::string leaderboardId, int count,
                                          std::function<void(BoardView)> done) {
    if (!fetchedBoard) {
        GameServices::LoadTopScores(std::move(leaderboardId), count, std::move(done));
        return;
    }
    Answer([done = std::move(done), view = *fetchedBoard] { done(view); });
}

void RecordingGameServices::LoadScores(Leaderboard& board, Done done) {
    Answer([board = board.weak_from_this(), done = std::move(done), score = boardScore] {
        // The answer holds the board only weakly: once its last owner has dropped it, done is not
        // called.
        std::shared_ptr<Leaderboard> b = board.lock();
        if (!b)
            return;
        b->SetLocalUserScore(score);
        if (done)
            done(true);
    });
}

}  // namespace orbit
