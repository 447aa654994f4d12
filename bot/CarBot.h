#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace orbit {

class Ball;
class CarDriver;
class World;

/// Drives the sandbox's car round its track through the gamepad the player would use (stick
/// steers, right trigger drives, left trigger brakes and reverses, A holds the handbrake): laps at
/// the speed each stretch allows, and every lap a stop on a straight, a reverse and a chase after
/// the nearest ball.
class CarBot {
public:
    /// Feeds this frame's input; does nothing in a scene without the car.
    void Drive(World& world);

private:
    enum class Phase { Lap, Stop, Reverse, Chase };
    void Enter(Phase phase, double now);

    Ref<CarDriver> car_;
    std::vector<bool> turning_;  ///< per point of the track line: the track bends there
    Phase phase_ = Phase::Lap;
    double phaseStart_ = 0.0;
    int hitsAtChase_ = 0;
    std::vector<Ball*> balls_;
};

}  // namespace orbit
