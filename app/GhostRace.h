#pragma once

#include <memory>
#include <string>

#include "replay/Ghost.h"

namespace orbit {

class HttpClient;
class OnlineGameServices;

/// The ghost the player races: the replay given with --ghost, or in a daily run the one the
/// setting "Ghost" asks for, the day's best run or the player's own best of the day, downloaded
/// from the leaderboard server (off the frame thread) once a day.
class GhostRace {
public:
    /// `given` races every run; without it, daily runs fetch theirs from `serverUrl` (none:
    /// no server, no daily ghost). `online` signs the player's rows in.
    GhostRace(World& world, std::unique_ptr<Ghost> given, std::string serverUrl,
              OnlineGameServices* online, bool drawn);
    ~GhostRace();
    GhostRace(const GhostRace&) = delete;
    GhostRace& operator=(const GhostRace&) = delete;

    /// After each game frame of the player's world.
    void AfterFrame(World& world, float seconds);
    /// The ghost being raced, null while none.
    const Ghost* Current() const { return ghost_.get(); }

private:
    void AskForDaily(const std::string& board);
    void Download(const std::string& board, int rank);
    void Take(const std::vector<uint8_t>& bytes, const std::string& board);

    World& world_;
    std::unique_ptr<Ghost> ghost_;
    bool given_ = false;
    std::string serverUrl_;
    OnlineGameServices* online_;
    bool drawn_;
    std::unique_ptr<HttpClient> http_;
    std::string asked_;  ///< the board whose ghost was asked for (once a day and choice)
    int askedChoice_ = -1;
};

}  // namespace orbit
