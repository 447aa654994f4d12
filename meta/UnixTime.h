#pragma once

#include <cstdint>

namespace orbit {

class Clock;

/// Whole seconds since 1970-01-01 00:00:00 UTC, fractions cut towards zero, as a 32-bit stamp.
/// Past January 2038 the value wraps around; compare stamps with `SecondsSince`, never with `<`.
int32_t UnixTime32(const Clock& clock);

/// The current world's clock as a 32-bit stamp (what `GetUnixTime` answers).
int32_t UnixTimeNow();

/// Seconds from `stamp` to `now` as the wrapped 32-bit difference: exact across the 2038 wrap, and
/// negative when the clock was set back before the stamp.
int32_t SecondsSince(int32_t now, int32_t stamp);

}  // namespace orbit
