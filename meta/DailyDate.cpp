/*
 * Converts between Unix seconds and UTC calendar dates by whole-day arithmetic, without time-zone
 * data. DaysFromCivil and CivilFromDays undo each other, and IsDailyDate relies on that to tell
 * whether a date exists. DayStart and IsDailyBoard go through that check, while DailyBoard joins
 * its prefix to whatever text it gets.
 */
#include "meta/DailyDate.h"

#include <charconv>
#include <cstdio>

namespace orbit {

namespace {

constexpr int64_t kDay = 86400;

/// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day comes last and shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The month term gives the days before a month counted from March: 0 for March, 31 for April,
    // 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month;
    unsigned day;
};

Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing. Day 1460 is the leap day ending year 3:
    // (1460 - 1) / 365 = 3, where a plain division would say 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Plain division rounds toward zero and would put second -1 in 1970; rounding down gives day -1,
// which is 1969-12-31.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

bool ParseWhole(std::string_view text, int64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && text[0] != '-';
}

}  // namespace

std::string DailyDate(int64_t unixSeconds) {
    const Civil c = CivilFromDays(FloorDiv(unixSeconds, kDay));
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month,
                  c.day);
    return text;
}

int64_t SecondsLeftInDay(int64_t unixSeconds) {
    // Midnight itself gives the full 86400 and the last second of a day gives 1, never 0.
    return kDay - (unixSeconds - FloorDiv(unixSeconds, kDay) * kDay);
}

bool IsDailyDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int64_t y = 0, m = 0, d = 0;
    if (!ParseWhole(text.substr(0, 4), y) || !ParseWhole(text.substr(5, 2), m) ||
        !ParseWhole(text.substr(8, 2), d) || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    // A day past its month's end comes back as another date.
    const Civil back =
        CivilFromDays(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)));
    // 2026-02-30 returns as 2026-03-02 and fails here on the month.
    return back.year == y && back.month == m && back.day == d;
}

std::optional<int64_t> DayStart(std::string_view date) {
    if (!IsDailyDate(date))
        return std::nullopt;
    int64_t y = 0, m = 0, d = 0;
    ParseWhole(date.substr(0, 4), y);
    ParseWhole(date.substr(5, 2), m);
    ParseWhole(date.substr(8, 2), d);
    return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * kDay;
}

std::string DailyBoard(std::string_view date) {
    return kDailyBoardPrefix + std::string(date);
}

bool IsDailyBoard(std::string_view board) {
    // The prefix test must come first, as substr throws when its start lies past the end.
    return board.starts_with(kDailyBoardPrefix) &&
           IsDailyDate(board.substr(std::string_view(kDailyBoardPrefix).size()));
}

}  // namespace orbit
