#pragma once

#include <string_view>

namespace orbit {

class World;

/// The player's text size, one of three, stored: it scales every text label of every screen at
/// once (through the font library's text scale).
namespace textsize {

inline constexpr int kSmall = 0;
inline constexpr int kNormal = 1;
inline constexpr int kLarge = 2;
inline constexpr int kCount = 3;

/// "Small", "Normal", "Large".
std::string_view Name(int size);
/// The factor it scales font sizes by.
float Scale(int size);
/// The stored size; normal when absent or not one of the three.
int Stored(World& world);
/// Stores `size` (one of the three) and applies it.
void Set(World& world, int size);
/// Applies the stored size.
void Apply(World& world);

}  // namespace textsize
}  // namespace orbit
