#pragma once

#include <memory>
#include <optional>
#include <string>

#include "replay/GhostCar.h"
#include "replay/GhostRun.h"

namespace orbit {

/// Another run raced beside the player's: each time the player starts a run, the replay's run
/// starts again beside it, one ghost frame after each of the world's game frames (a ghost that
/// comes while a run is under way catches up with it first). In a window its
/// vehicle is drawn (`GhostCar`); headless it is only played.
class Ghost {
public:
    /// Null, with why, when this build cannot play `replay`.
    static std::unique_ptr<Ghost> Open(Replay replay, bool drawn, std::string& error);
    /// The replay file at `path` as a ghost; null, with why, when it cannot be read or this build
    /// would play it differently.
    static std::unique_ptr<Ghost> Load(const std::string& path, bool drawn, std::string& error);

    /// After each game frame of `world`, the one the player runs in.
    void AfterFrame(World& world, float seconds);
    /// The ghost's run of the player's current run, null before the player's first.
    const GhostRun* Run() const { return started_ ? run_.get() : nullptr; }
    const GhostCar* Car() const { return car_ ? &*car_ : nullptr; }

private:
    Ghost(Replay replay, std::unique_ptr<GhostRun> first)
        : replay_(std::move(replay)), run_(std::move(first)) {}

    Replay replay_;
    std::unique_ptr<GhostRun> run_;
    std::optional<GhostCar> car_;
    int playersRuns_ = -1;  ///< the player's runs when the ghost's run started
    /// Frames the ghost's run is behind the player's: it came after the player's run began (a
    /// download), and catches up a few frames at a time.
    long long behind_ = 0;
    bool started_ = false;
    bool drawn_ = false;
};

}  // namespace orbit
