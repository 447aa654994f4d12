#pragma once

#include <optional>

namespace orbit {

class World;

/// The player's language, chosen in the settings and kept in the saved game; until one is chosen,
/// the device's.
namespace languagechoice {

/// The chosen language's index in `Language::All()`: the stored choice, or the device's language
/// when none is stored (or the stored one is not a language of this build).
int Stored(World& world);
/// Stores `index` as the choice and shows the world's texts in it at once.
void Set(World& world, int index);
/// Shows the world's texts in `given` (the command line's, which is not stored) or else in the
/// stored choice.
void Apply(World& world, std::optional<int> given);

}  // namespace languagechoice
}  // namespace orbit
