#pragma once

#include <string>

#include "session/DailyBest.h"
#include "session/SessionPart.h"

namespace orbit {

class World;

/// The player's own best daily runs, kept in the data folder: every run of the session that ended
/// is offered to them.
class KeptBests : public SessionPart {
public:
    KeptBests(World& world, std::string folder);

    void RunEnded(const Replay& replay, long long score) override;
    const DailyBest& Best() const { return best_; }

private:
    World& world_;
    DailyBest best_;
};

}  // namespace orbit
