/*
 * Lets several worlds take turns with state the game keeps in process-wide statics. A RunStatics
 * holds a parked copy of those statics and a world pointer; Swap exchanges both with the process,
 * and a second Swap undoes the first. Scope pairs the two calls, so the set that was live before
 * comes back however the block is left.
 */
#include "replay/RunStatics.h"

#include <string>
#include <utility>

#include "core/FauxGravityAttractor.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "services/AudioManager.h"
#include "services/CameraShake.h"
#include "services/PowerUpManager.h"
#include "services/RadialProgress.h"
#include "services/RewardedAdsScript.h"
#include "services/SettingController.h"
#include "services/SocialPlatforms.h"
#include "world/CarDriver.h"
#include "world/MultiPlayerController.h"

namespace orbit {

// Each member starts as its static is declared.
struct RunStatics::Values {
    float score = 0.0f;
    Ref<GameManager> gameManager;
    int runs = 0;
    Ref<PlayerController> player;
    int rocketsFired = 0;
    int crashes = 0;
    long long rocketPoints = 0;
    std::string lastCrashTag;
    std::string lastCrashName;
    Ref<FauxGravityAttractor> attractor;
    // Not zero like the other numbers: it must equal the initial value of
    // MultiPlayerController::NoOfGears, or a new set would differ from a fresh process.
    int gears = 5;
    float topSpeed = 0.0f;
    int topGear = 0;
    int ballHits = 0;
    int revives = 0;
    Ref<CameraShake> cameraShake;
    Ref<SocialPlatforms> socialPlatforms;
    Ref<RadialProgress> radialProgress;
    Ref<AudioManager> audioManager;
    Ref<SettingController> settingController;
    int coinsTaken = 0;
    int powerUpsTaken = 0;
};

namespace {

/// The one list of the statics: `f(member, static)` for each.
template <typename F>
void EachStatic(RunStatics::Values& v, F f) {
    // A static missing from this list is shared by all worlds, so a new piece of run state needs a
    // line here and a member in Values.
    f(v.score, Planet::Score);
    f(v.gameManager, GameManager::instance);
    f(v.runs, GameManager::runs);
    f(v.player, PlayerController::instance);
    f(v.rocketsFired, PlayerController::rocketsFired);
    f(v.crashes, PlayerCollision::crashes);
    f(v.rocketPoints, PlayerCollision::rocketPoints);
    f(v.lastCrashTag, PlayerCollision::lastCrashTag);
    f(v.lastCrashName, PlayerCollision::lastCrashName);
    f(v.attractor, FauxGravityAttractor::instance);
    f(v.gears, MultiPlayerController::NoOfGears);
    f(v.topSpeed, CarDriver::topSpeed);
    f(v.topGear, CarDriver::topGear);
    f(v.ballHits, CarDriver::ballHits);
    f(v.revives, RewardedAdsScript::revives);
    f(v.cameraShake, CameraShake::instance);
    f(v.socialPlatforms, SocialPlatforms::instance);
    f(v.radialProgress, RadialProgress::instance);
    f(v.audioManager, AudioManager::instance);
    f(v.settingController, SettingController::instance);
    f(v.coinsTaken, PowerUpManager::coinsTaken);
    f(v.powerUpsTaken, PowerUpManager::powerUpsTaken);
}

}  // namespace

// Constructor and destructor are defined here because Values is complete only in this file, and
// unique_ptr needs the full type to delete it.
RunStatics::RunStatics() : values_(std::make_unique<Values>()) {}

RunStatics::~RunStatics() = default;

void RunStatics::Swap() {
    // If the process has score 120 and this set 40, the game now sees 40 and 120 is parked. Should
    // the score reach 45, the next Swap stores 45 here and restores 120.
    EachStatic(*values_, [](auto& mine, auto& process) { std::swap(mine, process); });
    // The current world is changed through its own function, and what that returns is kept for the
    // next Swap.
    world_ = World::MakeCurrent(world_);
}

RunStatics::Scope::Scope(RunStatics& statics) : statics_(statics) {
    // Scopes on different sets may nest, but a second one on the same set would swap it back out.
    statics_.Swap();
}

RunStatics::Scope::~Scope() {
    statics_.Swap();
}

}  // namespace orbit
