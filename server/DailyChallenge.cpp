/*
 * Derives a day's challenge from the secret and its date, and checks submitted runs against it.
 * Nothing is stored per day: `WrongDay` derives the challenge again through `ChallengeOf` and
 * compares the seed and planet the replay carries, so the same secret and planet count must be
 * used throughout a day.
 */
#include "server/DailyChallenge.h"

#include <algorithm>
#include <cassert>

#include "meta/DailyChallenge.h"
#include "server/Crypto.h"

namespace orbit::server {

namespace {

constexpr long long kDay = 24 * 3600;
/// Yesterday's runs still count this long into today: one finished at midnight is on its way.
constexpr long long kGrace = 3600;

}  // namespace

DailyChallenge ChallengeOf(std::string_view secret, const std::string& date, int planetCount) {
    assert(planetCount > 0 && "the catalogue holds planets");
    const auto start = DayStart(date);
    assert(start && "a challenge is of a date");
    const std::string d = HmacSha256(secret, "orbit-rush daily " + date);
    const orbit::DailyChallenge c =
        DailyFromDigest(date, reinterpret_cast<const uint8_t*>(d.data()), planetCount);
    // The end is exclusive, the first second of the next day: 2024-01-01 starts at 1704067200 and
    // ends at 1704153600.
    return {c.date, c.seed, c.planet, c.board, *start + kDay};
}

bool IsDailyRun(const Replay& replay) {
    return std::any_of(replay.settings.begin(), replay.settings.end(),
                       [](const auto& s) { return s.first == kDailySetting; });
}

// The date is checked before the challenge is derived, because `ChallengeOf` requires a real date.
std::string WrongDay(const Replay& replay, std::string_view secret, int planetCount,
                     long long now) {
    const std::string date = replay.Setting(kDailySetting);
    const std::optional<long long> start = DayStart(date);
    if (!start)
        return "The run's daily challenge is not named by a date (YYYY-MM-DD).";
    const std::string today = DailyDate(now);
    const long long todayStart = *DayStart(today);
    // Yesterday's run passes at 00:59:59 UTC and is refused from 01:00:00 on; a run of the day
    // before that, or of a coming day, is refused at once.
    const bool yesterday = *start == todayStart - kDay;
    if (*start != todayStart && !(yesterday && now < todayStart + kGrace))
        return "The run is of the daily challenge of " + date + ", not of today's (" + today + ")" +
               (yesterday ? ", and the hour of grace for yesterday's is over." : ".");
    const DailyChallenge challenge = ChallengeOf(secret, date, planetCount);
    if (replay.seed != challenge.seed)
        return "The run did not start from the seed of the daily challenge of " + date + ".";
    if (replay.Setting(kDailyPlanetSetting) != std::to_string(challenge.planet))
        return "The run was not played on the planet of the daily challenge of " + date + ".";
    return "";
}

std::string DailyBoardOf(const Replay& replay) {
    const std::string board = DailyBoard(replay.Setting(kDailySetting));
    // The board's name is built from text in the replay, so it is checked to hold a real date
    // before it is returned.
    return IsDailyRun(replay) && IsDailyBoard(board) ? board : "";
}

}  // namespace orbit::server
