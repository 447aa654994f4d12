#pragma once

#include "app/CarBot.h"

namespace orbit {

class World;

/// A simple driver for headless runs and demos: steers away from scenery and meteors ahead, fires
/// rockets at what blocks the way, and weaves gently when the road is clear. It plays through the
/// same input the player uses (the gamepad stick) and the launch control. Where there is no such
/// vehicle it drives the sandbox's car.
class Bot {
public:
    /// Feeds this frame's input; call from the frame's input poll.
    void Drive(World& world);

private:
    double nextShot_ = 0.0;
    CarBot car_;
};

}  // namespace orbit
