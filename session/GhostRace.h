#pragma once

#include <memory>
#include <string>

#include "replay/Ghost.h"
#include "session/SessionPart.h"

namespace orbit {

class DailyBest;
class HttpClient;
class OnlineGameServices;

/// The ghost the player races: the replay given with --ghost, or in a daily run the one the
/// setting "Ghost" asks for, once a day: the day's best run, downloaded from the leaderboard
/// server (off the frame thread), or the player's own best of the day, the one kept on this
/// machine, else the server's. The player's own kept best also races when the day's best cannot
/// be downloaded.
class GhostRace : public SessionPart {
public:
    /// `given` races every run; without it, daily runs race theirs from `kept` (null: none kept)
    /// and `serverUrl` (empty: no server). `online` signs the player's rows in.
    GhostRace(World& world, std::unique_ptr<Ghost> given, std::string serverUrl,
              OnlineGameServices* online, const DailyBest* kept, bool drawn);
    ~GhostRace() override;
    GhostRace(const GhostRace&) = delete;
    GhostRace& operator=(const GhostRace&) = delete;

    /// After each game frame of the player's world: a ghost's frame.
    void EndFrame() override;
    /// The ghost being raced, null while none.
    const Ghost* Current() const { return ghost_.get(); }

private:
    void AskForDaily(const std::string& board);
    void Download(const std::string& board, int rank);
    void Take(const std::vector<uint8_t>& bytes, const std::string& board);
    /// Races the player's own best of the asked day kept here; false when none is.
    bool TakeKept();

    World& world_;
    std::unique_ptr<Ghost> ghost_;
    bool given_ = false;
    std::string serverUrl_;
    OnlineGameServices* online_;
    const DailyBest* kept_;
    bool drawn_;
    std::unique_ptr<HttpClient> http_;
    std::string asked_;  ///< the board whose ghost was asked for (once a day and choice)
    std::string askedDate_;
    int askedChoice_ = -1;
};

}  // namespace orbit
