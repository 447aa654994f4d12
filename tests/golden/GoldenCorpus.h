#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"

namespace orbit::golden {

/// One short session of the bot kept in the corpus: where it starts and what it starts from.
struct Session {
    std::string name;  ///< the file's name without ".rpl"
    std::string scene;
    uint64_t seed = 1;
    int frames = 300;
    std::vector<StoredEntry> saved;  ///< the saved game at the start, beyond a fresh one
    std::string ads = "watch";       ///< how the rewarded videos answer
    std::string dailyDate;           ///< a daily run's day ("YYYY-MM-DD"), or empty
    int dailyPlanet = 0;
    std::string ghost;    ///< the session whose replay races beside this one, or empty
    std::string powerUp;  ///< the power-up the bot takes in it (as its gauge names it), or empty
};

/// Every session of the corpus, in the order it is recorded (a ghost before its race).
const std::vector<Session>& Sessions();

/// The corpus's folder in the source tree.
std::string Folder();

/// Records `session` as the game records a run, with the bot driving, the wall clock standing at
/// a fixed moment and `ghost` (the replay of `session.ghost`) racing beside it. The replay names
/// no build but the corpus, so that recording it again gives the same bytes. `powerUps`, when
/// given, gets the names of the power-ups the bot took, in the order it took them.
Replay Record(const Session& session, const Replay* ghost,
              std::vector<std::string>* powerUps = nullptr);

/// The listing of the corpus's final hashes: one line a session, "name hash frames".
std::string Listing(const std::vector<std::pair<std::string, Replay>>& replays);

}  // namespace orbit::golden
