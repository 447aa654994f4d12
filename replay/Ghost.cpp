#include "replay/Ghost.h"

#include <algorithm>
#include <cassert>

#include "core/GameManager.h"
#include "replay/Simulation.h"

namespace orbit {

namespace {
/// Frames beyond its own that a ghost behind the player's run plays in one game frame.
constexpr long long kCatchUpSteps = 4;
}  // namespace

std::unique_ptr<Ghost> Ghost::Open(Replay replay, bool drawn, std::string& error) {
    // Its run steps from its first frame on: a replay with none has no run to race.
    if (replay.frameCount == 0) {
        error = "it holds no frame to play";
        return nullptr;
    }
    std::unique_ptr<GhostRun> first = GhostRun::Open(replay, error);
    if (!first)
        return nullptr;
    std::unique_ptr<Ghost> ghost(new Ghost(std::move(replay), std::move(first)));
    ghost->drawn_ = drawn;
    return ghost;
}

std::unique_ptr<Ghost> Ghost::Load(const std::string& path, bool drawn, std::string& error) {
    std::optional<Replay> replay = LoadReplay(path, error);
    if (!replay)
        return nullptr;
    if (const std::string refusal = SimulationRefusal(*replay); !refusal.empty()) {
        error = "ghost: \"" + path + "\" is refused: " + refusal;
        return nullptr;
    }
    std::unique_ptr<Ghost> ghost = Open(std::move(*replay), drawn, error);
    if (!ghost)
        error = "ghost: \"" + path + "\" is refused: " + error;
    return ghost;
}

void Ghost::AfterFrame(World& world, float seconds) {
    // Read only: whether the player is in a run, and which.
    if (!GameManager::instance)
        return;
    if (GameManager::runs != playersRuns_) {
        playersRuns_ = GameManager::runs;
        if (started_) {
            std::string error;
            run_ = GhostRun::Open(replay_, error);
            assert(run_ && "a ghost that opened once opens again");
        }
        started_ = true;
        behind_ = world.GetTime().frameCount - GameManager::instance->StartFrame();
    }
    // The player's pause screen stops the race: the ghost waits beside the frozen run.
    if (world.Frozen())
        return;
    const long long extra = std::min<long long>(behind_, kCatchUpSteps);
    behind_ -= extra;
    for (long long i = 0; i <= extra; ++i)
        run_->Step();
    if (drawn_ && !car_)
        car_.emplace(world);
    if (car_)
        car_->Pose(*run_, seconds);
}

}  // namespace orbit
