#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/World.h"
#include "platform/services/LaterFrameQueue.h"
#include "platform/services/Leaderboard.h"

namespace orbit {

/// The local player's name on this machine: $USER, else "Player".
std::string LocalPlayerName();

/// The platform's game services: sign-in of the local user and leaderboards. Installed by the app
/// (`world.SetSystem<GameServices>(...)`: `LocalGameServices` on the desktop,
/// `RecordingGameServices` in tests); game code reaches it with `world.FindSystem<GameServices>()`.
///
/// Every answer (a callback) comes on the main thread in a later frame, never inside the call that
/// asked: answers wait in a queue that `Update()` empties. The app calls `Update()` once per frame
/// (tests call it after stepping a frame); it delivers what was asked in earlier frames.
class GameServices : public WorldSystem {
public:
    using Done = std::function<void(bool success)>;

    explicit GameServices(World& world) : world_(world) {}

    /// Signs the local user in; `done(success)` comes later.
    virtual void Authenticate(Done done) = 0;
    virtual bool IsAuthenticated() const = 0;
    /// The signed-in user; empty while signed out.
    virtual std::string LocalUserName() const = 0;
    virtual std::string LocalUserId() const = 0;
    virtual bool IsUnderage() const = 0;

    /// A fresh leaderboard handle (set its id, then read or load it).
    virtual std::shared_ptr<Leaderboard> CreateLeaderboard();
    /// Reports `score` to the board `leaderboardId`, signed in or not; `done(success)` comes later.
    virtual void ReportScore(long long score, std::string leaderboardId, Done done) = 0;
    /// Opens the leaderboard screen for `leaderboardId`: the screen the game draws itself (see
    /// `SetLeaderboardScreen`); without one, nothing opens and the log says so once.
    virtual void ShowLeaderboardUI(std::string leaderboardId);
    /// The best `count` scores of a board, highest first, one per player, for the game's
    /// leaderboard screen.
    virtual std::vector<LeaderboardRow> TopScores(std::string_view leaderboardId, int count) = 0;

    /// The board as its screen shows it: the best rows, the local player's rank, and whether the
    /// service could not be reached.
    struct BoardView {
        std::vector<LeaderboardRow> rows;
        int localRank = 0;  ///< 0: unknown, or not on the board
        bool offline = false;
        /// The local player's score, when the board told it (in or around its best rows).
        std::optional<long long> localScore = std::nullopt;
    };
    /// Fetches the board for its screen; `done` comes in a later frame. By default it answers
    /// with `TopScores`.
    virtual void LoadTopScores(std::string leaderboardId, int count,
                               std::function<void(BoardView)> done);

    /// The day's challenge as a server tells it.
    struct ServedDaily {
        std::string date;  ///< "YYYY-MM-DD"
        uint32_t seed = 0;
        int planet = 0;
        std::string board;
    };
    /// Whether a server stands behind these services (else the local daily serves).
    virtual bool HasServer() const { return false; }
    /// Fetches today's challenge from the server; `done` comes in a later frame, with nothing
    /// when there is no server or it could not be reached.
    virtual void LoadDaily(std::function<void(std::optional<ServedDaily>)> done);
    /// The boards kept on this machine only, where the local daily's scores go: these services
    /// themselves when they keep their boards here.
    virtual GameServices& LocalBoards() { return *this; }

    /// The game's leaderboard screen: opened with the board's id by `ShowLeaderboardUI`.
    void SetLeaderboardScreen(std::function<void(const std::string& leaderboardId)> open) {
        screen_ = std::move(open);
    }

    /// Delivers the answers queued in earlier frames, oldest first.
    void Update();
    /// The world delivers them at the end of every frame.
    void OnFrameEnd() override { Update(); }
    /// Answers waiting for a later frame.
    size_t PendingAnswers() const { return answers_.Size(); }

protected:
    friend class Leaderboard;
    /// Loads `board`'s scores and fills its local user score before `done` is called.
    virtual void LoadScores(Leaderboard& board, Done done) = 0;
    /// Queues `answer` for the first `Update` of a later frame.
    void Answer(std::function<void()> answer);

    World& world_;

private:
    LaterFrameQueue answers_;
    std::function<void(const std::string&)> screen_;
    bool warnedNoScreen_ = false;
};

}  // namespace orbit
