#pragma once

namespace orbit {

class VehicleController;
class World;

/// A simple driver for headless runs and demos: steers away from scenery and meteors ahead, fires
/// rockets at what blocks the way, and weaves gently when the road is clear. It plays through the
/// same input the player uses (the gamepad stick) and the launch control. In the garage it shops:
/// it buys what the coins pay for and fits what is owned, for the vehicle in use, category by
/// category.
class Bot {
public:
    /// Feeds this frame's input; call from the frame's input poll.
    void Drive(World& world);

private:
    void Shop(World& world, VehicleController& shop);

    double nextShot_ = 0.0;
    int browsed_ = 0;
    bool fireHeld_ = false;
};

}  // namespace orbit
