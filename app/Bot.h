#pragma once

#include <vector>

#include "platform/scene/Math.h"

namespace orbit {

class CustomizablePowerUp;
class World;

/// A simple driver for headless runs and demos: steers away from scenery and meteors ahead, fires
/// rockets at what blocks the way (and at anything a homing rocket can find while "Target" lasts),
/// goes for coins and power-ups it can reach safely, and weaves gently when the road is clear. It
/// plays through the same input the player uses (the gamepad stick) and the launch control.
class Bot {
public:
    /// Feeds this frame's input; call from the frame's input poll.
    void Drive(World& world);

private:
    double nextShot_ = 0.0;
    bool fireHeld_ = false;
    std::vector<Vec3> hazards_;
    std::vector<CustomizablePowerUp*> pickups_;
};

}  // namespace orbit
