/*
 * Holds the game's templates and foliage materials in one instance reached through Get(), and
 * groups some of them into lists by role, two of which BuildPlanet hands to the planet.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/render/Material.h"
#include "platform/scene/Template.h"

namespace orbit {

/// Every template and shared material of the game, made once per process.
struct Library {
    // The tree builders read entry 0, so this must not be empty.
    std::vector<std::shared_ptr<Material>> foliageMaterials;
    Template planet;
    Template playerCar;
    Template meteor;
    Template meteorImpact;
    Template rock;
    Template crate;
    Template pineTree;
    Template roundTree;
    Template birchTree;
    Template cactus;
    Template playerExplosion;
    Template obstacleExplosion;
    Template treeExplosion;
    Template rocket;
    Template homingRocket;
    Template rocketNotifier;
    Template scorePopup;
    Template sandboxCar;
    Template ball;
    Template coin;
    Template invisiblePowerUp;
    Template targetPowerUp;
    Template doublePowerUp;
    Template coinHull;
    Template powerUpBubble;
    Template powerUpCage;
    Template sparkles;
    Template pickupBurst;
    Template invisibleSymbol;
    Template targetSymbol;
    Template doubleSymbol;
    Template invisibleAura;
    Template animalExplosion;
    Template sheep;
    Template fox;
    Template pig;
    Template enemy;

    // Each call makes a new vector of pointers to the members, not of copies; they stay good as
    // long as this library does. A new obstacle needs an entry here as well as its member.
    std::vector<const Template*> Obstacles() const { return {&rock, &crate}; }
    std::vector<const Template*> Trees() const {
        return {&pineTree, &roundTree, &birchTree, &cactus};
    }
    std::vector<const Template*> Animals() const { return {&sheep, &fox, &pig}; }
    std::vector<const Template*> Coins() const { return {&coin}; }
    std::vector<const Template*> PowerUps() const {
        return {&invisiblePowerUp, &targetPowerUp, &doublePowerUp};
    }

    static const Library& Get();

private:
    // Private, so that other code goes through Get() and does not build a second set.
    Library();
};

}  // namespace orbit
