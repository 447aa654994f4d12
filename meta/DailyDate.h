#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbit {

/// What a day's board is named: this and the date.
inline constexpr const char* kDailyBoardPrefix = "daily-";

/// The UTC date of `unixSeconds`: "YYYY-MM-DD".
std::string DailyDate(int64_t unixSeconds);
/// Seconds from `unixSeconds` to the end of its UTC day: 1 to 86400.
int64_t SecondsLeftInDay(int64_t unixSeconds);
/// `text` is a real calendar date written "YYYY-MM-DD".
bool IsDailyDate(std::string_view text);
/// Unix seconds when `date` begins; nothing when it is no date written "YYYY-MM-DD".
std::optional<int64_t> DayStart(std::string_view date);
/// The board of a day's runs: "daily-YYYY-MM-DD".
std::string DailyBoard(std::string_view date);
/// `board` is the board of a real date's runs.
bool IsDailyBoard(std::string_view board);

}  // namespace orbit
