#pragma once

#include <string>
#include <string_view>

#include "platform/input/Key.h"

namespace orbit {

class World;

/// The player's keys for steer left, steer right, fire and pause: stored, applied to the world's
/// input, chosen one key at a time in the settings. Escape always goes back and pauses: no action
/// takes it.
namespace bindings {

/// "Steer left", "Steer right", "Fire", "Pause".
std::string_view ActionName(Action action);
/// The keys as the settings show them: "Left / A".
std::string Describe(const KeyBinding& keys);
/// A key an action may take: any key the game reads but Escape and F3 (the debug overlay).
bool Bindable(Key key);

/// Sets the input's bindings from the store; a stored value that names no bindable key counts as
/// the default, and is logged.
void Load(World& world);
/// Puts `action` on `key` alone, then stores and applies every binding. Another action that had
/// `key` gives it up; left with no key, it takes the first of `action`'s former keys. False, and
/// nothing changes, when `key` is not bindable.
bool Bind(World& world, Action action, Key key);
/// Every action back on its default keys, stored.
void Reset(World& world);

}  // namespace bindings
}  // namespace orbit
