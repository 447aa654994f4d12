#include "server/DailyChallenge.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>

#include "server/Crypto.h"

namespace orbit::server {

namespace {

constexpr const char* kDaily = "daily";
constexpr const char* kDailyPlanet = "daily_planet";
constexpr const char* kBoardPrefix = "daily-";
constexpr long long kDay = 24 * 3600;
/// Yesterday's runs still count this long into today: one finished at midnight is on its way.
constexpr long long kGrace = 3600;

}  // namespace

std::string DateOf(long long unixSeconds) {
    using namespace std::chrono;
    const year_month_day day{floor<days>(sys_seconds(seconds(unixSeconds)))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::optional<long long> DayStart(std::string_view date) {
    using namespace std::chrono;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return std::nullopt;
    int number[3] = {};
    const std::string_view parts[3] = {date.substr(0, 4), date.substr(5, 2), date.substr(8, 2)};
    for (int i = 0; i < 3; ++i)
        for (char c : parts[i]) {
            if (c < '0' || c > '9')
                return std::nullopt;
            number[i] = number[i] * 10 + (c - '0');
        }
    const year_month_day day{year(number[0]), month(static_cast<unsigned>(number[1])),
                             std::chrono::day(static_cast<unsigned>(number[2]))};
    if (!day.ok())
        return std::nullopt;
    return duration_cast<seconds>(sys_days(day).time_since_epoch()).count();
}

bool IsDailyBoard(std::string_view board) {
    return board.starts_with(kBoardPrefix) &&
           DayStart(board.substr(std::string_view(kBoardPrefix).size()));
}

DailyChallenge ChallengeOf(std::string_view secret, const std::string& date, int planetCount) {
    assert(planetCount > 0 && "the catalogue holds planets");
    const auto start = DayStart(date);
    assert(start && "a challenge is of a date");
    const std::string d = HmacSha256(secret, "orbit-rush daily " + date);
    uint32_t seed = 0;
    for (int i = 0; i < 4; ++i)
        seed = seed << 8 | static_cast<uint8_t>(d[static_cast<size_t>(i)]);
    seed &= 0x7fffffff;
    DailyChallenge challenge;
    challenge.date = date;
    challenge.seed = seed == 0 ? 1 : seed;
    challenge.planet = static_cast<uint8_t>(d[4]) % planetCount;
    challenge.board = kBoardPrefix + date;
    challenge.ends = *start + kDay;
    return challenge;
}

bool IsDailyRun(const Replay& replay) {
    return std::any_of(replay.settings.begin(), replay.settings.end(),
                       [](const auto& s) { return s.first == kDaily; });
}

std::string WrongDay(const Replay& replay, std::string_view secret, int planetCount,
                     long long now) {
    const std::string date = replay.Setting(kDaily);
    const std::optional<long long> start = DayStart(date);
    if (!start)
        return "The run's daily challenge is not named by a date (YYYY-MM-DD).";
    const std::string today = DateOf(now);
    const long long todayStart = *DayStart(today);
    const bool yesterday = *start == todayStart - kDay;
    if (*start != todayStart && !(yesterday && now < todayStart + kGrace))
        return "The run is of the daily challenge of " + date + ", not of today's (" + today + ")" +
               (yesterday ? ", and the hour of grace for yesterday's is over." : ".");
    const DailyChallenge challenge = ChallengeOf(secret, date, planetCount);
    if (replay.seed != challenge.seed)
        return "The run did not start from the seed of the daily challenge of " + date + ".";
    if (replay.Setting(kDailyPlanet) != std::to_string(challenge.planet))
        return "The run was not played on the planet of the daily challenge of " + date + ".";
    return "";
}

std::string DailyBoardOf(const Replay& replay) {
    const std::string board = kBoardPrefix + replay.Setting(kDaily);
    return IsDailyRun(replay) && IsDailyBoard(board) ? board : "";
}

}  // namespace orbit::server
