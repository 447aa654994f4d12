#pragma once

#include <cstdint>
#include <deque>

#include "services/Singleton.h"

namespace orbit {

class CustomizablePowerUp;

/// Applies the pickups the player takes: a coin adds one to the stored balance, a timed power-up
/// restarts the gauge and starts its effect on the player for the gauge's duration. Made by
/// `Instance()` at the first pickup, never placed in a scene, kept across scenes.
class PowerUpManager : public Singleton<PowerUpManager> {
    std::deque<Ref<CustomizablePowerUp>> powerUps;
    std::deque<Ref<CustomizablePowerUp>> powerUpsLogs;
    uint16_t powerUpLogLimit = 1;
    Ref<SceneObject> Driver;
    Ref<SceneObject> Player;

public:
    /// Pickups taken since the manager was made.
    int Count() const { return static_cast<int>(powerUps.size()); }

    void OnCreate() override;
    /// Applies a taken pickup.
    void Add(CustomizablePowerUp& powerUp);

    /// Coins and timed power-ups taken in this world (the run summary).
    static int& coinsTaken(World& world = World::Current());
    static int& powerUpsTaken(World& world = World::Current());

private:
    bool warnedNoDriver_ = false;
    bool warnedNoGauge_ = false;
};

}  // namespace orbit
