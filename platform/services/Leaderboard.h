#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orbit {

class GameServices;

/// One row of a leaderboard as the game's leaderboard screen shows it.
struct LeaderboardRow {
    std::string name;
    long long score = 0;
    bool isLocalPlayer = false;
    int rank = 0;  ///< the place on the board as its service counts it; 0: by the row's order
};

/// A handle on one leaderboard of the game services, made by `GameServices::CreateLeaderboard`.
/// It knows the local user's score only once its scores have been loaded (some services know it
/// at once).
class Leaderboard : public std::enable_shared_from_this<Leaderboard> {
public:
    explicit Leaderboard(GameServices& services) : services_(services) {}

    const std::string& Id() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }

    /// The local user's score on this board; empty when none is known.
    const std::optional<long long>& LocalUserScore() const { return localUserScore_; }
    /// Loads the board's scores; `done(success)` comes in a later frame, on the main thread.
    void LoadScores(std::function<void(bool success)> done);

    /// For the services that fill it.
    void SetLocalUserScore(std::optional<long long> score) { localUserScore_ = score; }

private:
    GameServices& services_;
    std::string id_;
    std::optional<long long> localUserScore_;
};

}  // namespace orbit
