/*
 * Builds the one Library of the process, pairing each template with a name and the builder that
 * fills it. Where one builder serves several templates, a lambda fixes its flag, as for
 * BuildExplosion and BuildRocket. Builders such as BuildPlanet and BuildMeteor call Library::Get()
 * themselves, so they may run only once the constructor has finished.
 */
#include "content/Library.h"

#include "content/Creatures.h"
#include "content/Hazards.h"
#include "content/Models.h"
#include "content/Palette.h"
#include "content/PickupBurst.h"
#include "content/PowerUps.h"
#include "content/Sandbox.h"

namespace orbit {

// Members are initialised in the order the struct declares them, whatever the order here, so keep
// both lists alike. A builder run during this constructor would re-enter the initialisation of the
// static in Get(), which is undefined behaviour.
Library::Library()
    : foliageMaterials{palette::Get(palette::Rgb(86, 170, 72)),
                       palette::Get(palette::Rgb(214, 150, 60)),
                       palette::Get(palette::Rgb(60, 130, 110)),
                       palette::Get(palette::Rgb(230, 120, 150))},
      planet("Planet", BuildPlanet),
      playerCar("Car", BuildPlayerCar),
      meteor("Meteor", BuildMeteor),
      meteorImpact("MeteorImpact", BuildMeteorImpact),
      rock("Rock", BuildRock),
      crate("Crate", BuildCrate),
      pineTree("PineTree", BuildPineTree),
      roundTree("RoundTree", BuildRoundTree),
      birchTree("BirchTree", BuildBirchTree),
      cactus("Cactus", BuildCactus),
      playerExplosion("PlayerExplosion", [](SceneObject& r) { BuildExplosion(r, true); }),
      obstacleExplosion("ObstacleExplosion", [](SceneObject& r) { BuildExplosion(r, false); }),
      treeExplosion("TreeExplosion", [](SceneObject& r) { BuildExplosion(r, false); }),
      rocket("Rocket", [](SceneObject& r) { BuildRocket(r, false); }),
      homingRocket("HomingRocket", [](SceneObject& r) { BuildRocket(r, true); }),
      rocketNotifier("RocketNotifier", BuildRocketNotifier),
      scorePopup("ScorePopup", BuildScorePopup),
      sandboxCar("SandboxCar", BuildSandboxCar),
      ball("Ball", BuildBall),
      coin("Coin", BuildCoin),
      invisiblePowerUp("Invisible", BuildInvisiblePowerUp),
      targetPowerUp("Target", BuildTargetPowerUp),
      doublePowerUp("Double", BuildDoublePowerUp),
      coinHull("CoinHull", BuildCoinHull),
      powerUpBubble("PowerUpBubble", BuildPowerUpBubble),
      powerUpCage("PowerUpCage", BuildPowerUpCage),
      sparkles("Sparkles", BuildSparkles),
      pickupBurst("PickupBurst", BuildPickupBurst),
      invisibleSymbol("InvisibleSymbol", BuildInvisibleSymbol),
      targetSymbol("TargetSymbol", BuildTargetSymbol),
      doubleSymbol("DoubleSymbol", BuildDoubleSymbol),
      invisibleAura("InvisibleAura", BuildInvisibleAura),
      animalExplosion("AnimalExplosion", [](SceneObject& r) { BuildExplosion(r, true); }),
      sheep("Sheep", BuildSheep),
      fox("Fox", BuildFox),
      pig("Pig", BuildPig),
      enemy("Enemy", BuildEnemy) {}

// The first call constructs the library, and other threads calling meanwhile wait for it. Later
// calls return the same object, so the addresses of its members stay valid.
const Library& Library::Get() {
    static const Library library;
    return library;
}

}  // namespace orbit
