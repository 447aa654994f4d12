#pragma once

#include <vector>

namespace orbit::synth {

// The game's sound effects at `kRate`. One-shots start and end at silence; the loops join without
// a jump.

std::vector<float> Click();
std::vector<float> Coin();
std::vector<float> PowerUp();
/// The game-over panel's fanfare when the run beat the stored best.
std::vector<float> NewBest();
/// START pressed without an energy bar.
std::vector<float> NoEnergy();
std::vector<float> RocketLaunch();
/// Loop: the hiss of a rocket in flight.
std::vector<float> RocketFly();
/// Loop: a falling whistle over a rumble.
std::vector<float> MeteorFall();
/// Loops: the running sounds of the animals. Quick light footfalls; trotting hooves; a heavy trot.
std::vector<float> FoxRun();
std::vector<float> SheepRun();
std::vector<float> PigRun();
/// Loop: the growl of the enemy vehicle's engine.
std::vector<float> EnemyEngine();
std::vector<float> FireExplosion();
std::vector<float> PlayerExplosion();
std::vector<float> ObstacleExplosion();
std::vector<float> TreeExplosion();
std::vector<float> MeteorExplosion();

}  // namespace orbit::synth
