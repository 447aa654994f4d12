#pragma once

#include <string>

#include "platform/loop/World.h"

namespace orbit {

/// The deployment's settings for the outside services, given to the app (on its command line)
/// rather than built into the game. Installed by the app (`world.SetSystem(...)`); game code reads
/// it with `world.FindSystem<ServiceSettings>()` and treats a missing one as empty settings.
struct ServiceSettings : WorldSystem {
    /// The game's identifier with the advertising service; empty when none was given.
    std::string adsGameId;
};

}  // namespace orbit
