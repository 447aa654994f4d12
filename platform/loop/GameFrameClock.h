#pragma once

namespace orbit {

/// Turns displayed frames of real time into game frames of a fixed length, so that a run is the
/// same run on every display: a slow display runs several game frames per displayed frame, a fast
/// one runs a game frame only when one is due.
class GameFrameClock {
public:
    /// Seconds of game time in one game frame.
    static constexpr double kGameFrame = 1.0 / 60.0;
    /// The same, as `World::Frame` takes it.
    static constexpr float kGameFrameTime = static_cast<float>(kGameFrame);
    /// Game frames one displayed frame may run; beyond them the game slows down rather than
    /// falling further and further behind.
    static constexpr int kMaxFramesPerDisplay = 4;

    /// Adds a displayed frame of `realSeconds`; returns the game frames now due, 0 to
    /// `kMaxFramesPerDisplay`.
    int Advance(double realSeconds);

private:
    double accumulator_ = 0.0;
};

}  // namespace orbit
