#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene/Math.h"

namespace orbit {

class Language;

class KeyValueStore;

/// The energy rules shared by the run manager, the game-over panel and the menu.
namespace energy {
inline constexpr int kMaxBars = 5;
inline constexpr int32_t kRefillSeconds = 7200;
inline constexpr float kDeferredDelay = 5.0f;
inline const Vec4 kFullColor{74 / 255.0f, 206 / 255.0f, 190 / 255.0f, 1.0f};
inline const Vec4 kEmptyColor{200 / 255.0f, 105 / 255.0f, 97 / 255.0f, 1.0f};
/// The start control while no bar is left.
inline const Vec4 kSpentColor{102 / 255.0f, 107 / 255.0f, 122 / 255.0f, 1.0f};

/// Bars left, as the run manager and the game-over panel read them: 5 when absent, a stored count
/// outside 0..5 taken as the nearest of the two.
int32_t BarsLeft(const KeyValueStore& store);

/// Spends one bar for a run that starts at `now`, in one commit: the count drops (never below 0)
/// and the slot chosen from the count is stamped.
void SpendBar(KeyValueStore& store, int32_t now);

/// A spent slot (non-zero stamp) refills once more than the refill delay has passed.
bool SlotRefilled(int32_t stamp, int32_t now);

/// Seconds a slot stamped at `stamp` has waited at `now`; a stamp in the future (a clock set
/// back) reads as now, so that no bar waits longer than the refill delay from now.
int32_t SecondsWaited(int32_t stamp, int32_t now);

/// Seconds until the first spent slot has waited out the refill delay (0 on its last second, below
/// 0 once it is due for the menu's recount); nothing when every slot is full.
std::optional<int32_t> SecondsToNextBar(const KeyValueStore& store, int32_t now);

/// A wait as hours, minutes and seconds: "1:59:12" (below 0 reads as 0).
std::string ClockText(int32_t seconds);

/// What the bar display says under the bars: "next bar in 1:59:12" while a slot is spent, nothing
/// while every slot is full; in the language `lang`.
std::string NextBarText(const Language& lang, const KeyValueStore& store, int32_t now);
}  // namespace energy

}  // namespace orbit
