/*
 * Applies a taken pickup, choosing the effect by its powerUpName. A coin raises the stored balance
 * and the coin count without touching the gauge, so a running power-up goes on; other names first
 * restart the gauge and then start their effect on the player. That order matters, because the
 * restart stops the player's routines and resets the player. The counts live in the world's state,
 * so each world has its own.
 */
#include "services/PowerUpManager.h"

#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/store/KeyValueStore.h"
#include "services/CustomizablePowerUp.h"
#include "services/RadialProgress.h"

namespace orbit {

namespace {
/// The pickups of a world's runs.
struct PickupState {
    int coinsTaken = 0;
    int powerUpsTaken = 0;
};
}  // namespace

int& PowerUpManager::coinsTaken(World& world) {
    return world.State<PickupState>().coinsTaken;
}

int& PowerUpManager::powerUpsTaken(World& world) {
    return world.State<PickupState>().powerUpsTaken;
}

void PowerUpManager::OnCreate() {
    if (SceneObject* p = GetWorld().FindWithTag("Player"))
        Player = p->Handle();
}

void PowerUpManager::Add(CustomizablePowerUp& powerUp) {
    World& w = GetWorld();
    const std::string& name = powerUp.powerUpName;
    RadialProgress* gauge = RadialProgress::instance().Get();
    if (name != "Coin") {
        ++powerUpsTaken(GetWorld());
        if (gauge) {
            // Written before StartCounter, which copies the colour, name and symbol to the bar,
            // the label and the image.
            gauge->color = powerUp.lightColor;
            gauge->powerUpName = powerUp.gaugeName;
            gauge->symbol = powerUp.gaugeSymbol;
            gauge->StartCounter();
        } else if (!warnedNoGauge_) {
            warnedNoGauge_ = true;
            w.GetLog().Warning("PowerUpManager: no power-up gauge in the scene; \"" + name +
                               "\" runs for its default time without one");
        }
    }
    // Without a gauge the effects last the gauge's default time.
    const float d = gauge ? gauge->duration : RadialProgress::kDefaultDuration;
    PlayerController* player = PlayerController::instance().Get();
    if (name == "Invisible") {
        Driver = nullptr;
        if (SceneObject* driver = w.FindWithTag("Driver"))
            Driver = driver->Handle();
        if (Driver && powerUp.specialPrefab) {
            // Must come after the gauge restart, which destroys the objects tagged "PowerUp" that
            // are in the world at that moment.
            SceneObject& special = w.Instantiate(*powerUp.specialPrefab, Vec3(0.0f), Identity());
            special.SetParent(Driver.Get(), false);
        } else if (!warnedNoDriver_) {
            warnedNoDriver_ = true;
            w.GetLog().Warning(
                "PowerUpManager: \"Invisible\" needs an object tagged \"Driver\" and a special "
                "template; the effect is not shown");
        }
        // The player's own effect starts even when the special object could not be shown.
        if (player)
            player->playerInvisible(d);
    }
    if (name == "Target" && player) {
        player->fixedRocketPrefab = powerUp.specialPrefab;
        player->playerFixedRocket(d);
    }
    if (name == "Double" && player)
        player->SetPts(2, d);
    if (name == "Coin") {
        ++coinsTaken(GetWorld());
        KeyValueStore& store = w.Store();
        // A missing key reads as 0, so the first coin stores 1.
        store.SetFloat(keys::kCoin, store.GetFloat(keys::kCoin, 0.0f) + 1.0f);
    }

    Ref<CustomizablePowerUp> entry = powerUp.Object().HandleTo(&powerUp);
    powerUps.push_back(entry);
    powerUpsLogs.push_back(entry);
    // With the limit of 1, a second pickup brings the size to 2 and the oldest entry is dropped.
    // powerUps is left whole, because Count() is its size.
    while (powerUpsLogs.size() > powerUpLogLimit) {
        const Ref<CustomizablePowerUp> removed = powerUpsLogs.front();
        powerUpsLogs.pop_front();
        if (!removed)
            break;
    }
}

}  // namespace orbit
