#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "meta/DailyChallenge.h"
#include "replay/Replay.h"

namespace orbit {

/// What playing a replay headless found.
struct ReplayCheck {
    /// Empty when it could be played; else why not (its settings are ones this build lacks).
    std::string error;
    bool verified = false;  ///< every kept state hash and the final one matched
    long long divergedAt = -1;
    uint64_t finalHash = 0;  ///< the state hash last taken: at the end, or where it differed
    int frames = 0;
    /// The score of its best run (a recording may hold several): what its game-over panel showed,
    /// or for a run the recording stops before it ends, its score then.
    long long bestScore = 0;
};

/// A run's counted score (`GameManager::CountedScore`), rounded as the board and claims take it.
long long RunScore(float counted);

/// Plays the rest of `player`'s replay in `world` as fast as it goes; the best run's counted score.
long long PlayToEnd(World& world, ReplayPlayer& player);

/// The day's challenge a daily run's replay plays (its settings "daily" and "daily_planet" and its
/// seed); nothing for an ordinary run, and nothing with `error` set when they are no challenge.
std::optional<DailyChallenge> ReplayDaily(const Replay& replay, std::string& error);

/// A world set up to play a replay as a headless run sets one up, with its saved game in memory
/// (nothing is written anywhere), and the player that feeds it; its scene loads in the first
/// frame. The catalogue must be loaded.
struct ReplayWorld {
    /// Empty when it can be played; else why not (a setting or scene this build lacks).
    std::string error;
    std::unique_ptr<World> world;
    std::unique_ptr<ReplayPlayer> player;  ///< after the world: it goes first
};
ReplayWorld OpenReplayWorld(const Replay& replay);

/// Plays `replay` in a world of its own, set up as a headless run sets one up (a daily run on the
/// day's planet, whatever its saved game's choice), with its saved game in memory: nothing is
/// written anywhere. The catalogue must be loaded. Its run state is its world's own: it may be
/// played beside another run.
ReplayCheck CheckReplay(const Replay& replay);

}  // namespace orbit
