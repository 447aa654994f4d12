#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "meta/DailyDate.h"
#include "replay/ReplayFile.h"

namespace orbit::server {

/// One UTC day's challenge: the seed its runs start from, the planet they are played on and the
/// board they are ranked on.
struct DailyChallenge {
    std::string date;  ///< "YYYY-MM-DD"
    uint32_t seed = 1;
    int planet = 0;
    std::string board;   ///< "daily-YYYY-MM-DD"
    long long ends = 0;  ///< Unix seconds when the day ends
};

/// `date`'s challenge: the game's challenge of the digest HMAC-SHA256 of "orbit-rush daily " +
/// date under the server's daily secret, among `planetCount` planets.
DailyChallenge ChallengeOf(std::string_view secret, const std::string& date, int planetCount);

/// The replay is of a daily run: its settings name a day ("daily").
bool IsDailyRun(const Replay& replay);
/// Why a daily run may not be ranked at `now`, for a person; empty when it may: its day is today,
/// or yesterday within today's first hour, and it started from that day's seed on that day's
/// planet.
std::string WrongDay(const Replay& replay, std::string_view secret, int planetCount, long long now);
/// The board of the day a daily run names; empty for another run or a day that is no date.
std::string DailyBoardOf(const Replay& replay);

}  // namespace orbit::server
