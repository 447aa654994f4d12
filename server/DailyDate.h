#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orbit::server {

/// What a day's board is named: this and the date.
inline constexpr const char* kDailyBoardPrefix = "daily-";

/// The UTC date, "YYYY-MM-DD", of the moment `unixSeconds`.
std::string DateOf(long long unixSeconds);
/// Unix seconds when `date` begins; nothing when it is not a real date written "YYYY-MM-DD".
std::optional<long long> DayStart(std::string_view date);
/// "daily-YYYY-MM-DD" of a real date.
bool IsDailyBoard(std::string_view board);

}  // namespace orbit::server
