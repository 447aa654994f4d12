#pragma once

#include <cstdint>
#include <string>

#include "platform/loop/World.h"

namespace orbit {

/// A day's challenge: its date ("YYYY-MM-DD"), seed, planet and board ("daily-YYYY-MM-DD");
/// `local` when no server is configured and the day is derived on the device.
struct DailyChallenge {
    std::string date;
    uint32_t seed = 0;
    int planet = 0;
    std::string board;
    bool local = false;
};

/// The daily challenge the current run plays, if any.
class RunChallenge : public WorldSystem {
public:
    explicit RunChallenge(World&) {}
    /// The challenge of the run being played; null outside a daily run.
    const DailyChallenge* Active() const { return active_ ? &challenge_ : nullptr; }

private:
    DailyChallenge challenge_;
    bool active_ = false;
};

}  // namespace orbit
