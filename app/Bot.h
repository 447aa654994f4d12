#pragma once

#include <vector>

namespace orbit {

class Enemy;
class PlayerController;
class World;

/// A simple driver for headless runs and demos: steers away from scenery, animals, meteors and
/// enemies ahead, fires rockets at the scenery that blocks the way, and weaves gently when the road
/// is clear. It plays through the same input the player uses (the gamepad stick) and the launch
/// control.
class Bot {
public:
    /// Feeds this frame's input; call from the frame's input poll.
    void Drive(World& world);

private:
    /// Steering away from the enemies found this frame.
    float AvoidEnemies(const PlayerController& player) const;

    double nextShot_ = 0.0;
    bool fireHeld_ = false;
    std::vector<Enemy*> enemies_;
};

}  // namespace orbit
