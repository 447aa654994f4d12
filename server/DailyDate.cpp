/*
 * Converts between Unix seconds and UTC dates with the chrono calendar types, without time zones
 * or locale. `IsDailyBoard` relies on the strict parsing of `DayStart`, so a board name passes
 * only with a real date after the prefix.
 */
#include "server/DailyDate.h"

#include <chrono>
#include <cstdio>

namespace orbit::server {

std::string DateOf(long long unixSeconds) {
    using namespace std::chrono;
    // Rounding down, not towards zero, puts -1 on 1969-12-31 rather than 1970-01-01.
    const year_month_day day{floor<days>(sys_seconds(seconds(unixSeconds)))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::optional<long long> DayStart(std::string_view date) {
    using namespace std::chrono;
    // The size is checked first, which keeps the indexing and the `substr` calls below in range.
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
    // Digits in the right places may still name no day: 2023-02-29 ends here, while 1970-01-02
    // goes on to give 86400.
    if (!day.ok())
        return std::nullopt;
    return duration_cast<seconds>(sys_days(day).time_since_epoch()).count();
}

bool IsDailyBoard(std::string_view board) {
    return board.starts_with(kDailyBoardPrefix) &&
           DayStart(board.substr(std::string_view(kDailyBoardPrefix).size()));
}

}  // namespace orbit::server
