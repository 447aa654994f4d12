#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services/GameServices.h"

namespace orbit {

/// Game services for tests: records what the game asks and answers as the test chooses, in a later
/// frame like the real ones (step a frame, then call `Update()`).
class RecordingGameServices final : public GameServices {
public:
    struct Report {
        long long score;
        std::string leaderboardId;
    };

    /// Installs a fresh fake as the world's game services and returns it.
    static RecordingGameServices& Install(World& world);

    explicit RecordingGameServices(World& world) : GameServices(world) {}

    void Authenticate(Done done) override;
    bool IsAuthenticated() const override { return authenticated_; }
    std::string LocalUserName() const override { return authenticated_ ? userName : std::string(); }
    std::string LocalUserId() const override { return authenticated_ ? userId : std::string(); }
    bool IsUnderage() const override { return authenticated_ && underage; }

    /// Boards come with `boardScore` as their local user score, known at once.
    std::shared_ptr<Leaderboard> CreateLeaderboard() override;
    void ReportScore(long long score, std::string leaderboardId, Done done) override;
    void ShowLeaderboardUI(std::string leaderboardId) override;
    std::vector<LeaderboardRow> TopScores(std::string_view, int count) override;
    /// Answers `fetchedBoard` when the test set one; otherwise `topScores`.
    void LoadTopScores(std::string leaderboardId, int count,
                       std::function<void(BoardView)> done) override;

    // What the test chooses.
    bool authenticateSucceeds = true;
    bool reportSucceeds = true;
    std::optional<long long> boardScore;
    std::string userName = "Tester";
    std::string userId = "tester-1";
    bool underage = false;
    std::vector<LeaderboardRow> topScores;
    std::optional<BoardView> fetchedBoard;

    // What the game asked.
    int authenticateCalls = 0;
    std::vector<Report> reports;
    std::vector<std::string> shownLeaderboards;

private:
    void LoadScores(Leaderboard& board, Done done) override;

    bool authenticated_ = false;
};

}  // namespace orbit
