#pragma once

#include <string>
#include <vector>

#include "platform/store/KeyValueStore.h"

namespace orbit {

/// Whether `store` is a saved game the game could hold: only keys it writes, each of its type and
/// in its range. Empty when it is; else what is wrong, for a person. Replays from elsewhere start
/// from such a snapshot, and a forged one could hand a run what play cannot earn.
std::string ImplausibleSavedGame(const std::vector<StoredEntry>& store);

}  // namespace orbit
