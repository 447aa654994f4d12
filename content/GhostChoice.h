#pragma once

#include <string_view>

namespace orbit {

class KeyValueStore;

/// Which run a daily run races as its ghost, the player's setting "Ghost" in Settings.
enum class GhostChoice { DaysBest = 0, MyBest = 1, Off = 2 };

inline constexpr std::string_view kGhostKey = "Ghost";
inline constexpr int kGhostChoices = 3;

/// The stored choice; the day's best when none (or an unknown one) is stored.
GhostChoice StoredGhostChoice(const KeyValueStore& store);
/// As Settings shows it ("Ghost: day's best").
std::string_view GhostChoiceName(GhostChoice choice);

}  // namespace orbit
