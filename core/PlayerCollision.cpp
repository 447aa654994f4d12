/*
 * Decides what a hit does to the object that carries this behaviour. OnContact ignores whatever is
 * not a hazard, plays the death effect and scores a hit by the player's own rocket. It then ends
 * the run if the carrier is the player's vehicle, or destroys the carrier if it is not. The totals
 * and the last crash are kept per world, so all carriers add to the same ones.
 */
#include "core/PlayerCollision.h"

#include "core/CrashCause.h"
#include "core/FauxGravityBody.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/physics/Collider.h"
#include "platform/services/Haptics.h"
#include "platform/store/KeyValueStore.h"
#include "services/AudioManager.h"
#include "services/ScoreUI.h"
#include "world/Rocket.h"

namespace orbit {

namespace {
// Goes by the tag alone, so a rocket is a hazard whoever fired it, even to the vehicle that
// launched it.
bool IsHazard(const SceneObject& o) {
    return o.CompareTag("Meteor") || o.CompareTag("Rocket") || o.CompareTag("Obstacle") ||
           o.CompareTag("Tree");
}
/// An enemy's rocket blows scenery up like the player's but gives and takes no points.
bool FiredBy(const SceneObject& rocket, const PlayerController* player) {
    // A rocket whose shooter is gone or was never set yields null here and so matches no player.
    const Rocket* r = rocket.GetComponent<Rocket>();
    return player && r && r->shooter.Get() == &player->Object();
}

/// The crashes and rocket points of a world's runs.
struct CollisionState {
    int crashes = 0;
    long long rocketPoints = 0;
    std::string lastCrashTag;
    std::string lastCrashName;
};
}  // namespace

int& PlayerCollision::crashes(World& world) {
    return world.State<CollisionState>().crashes;
}

long long& PlayerCollision::rocketPoints(World& world) {
    return world.State<CollisionState>().rocketPoints;
}

std::string& PlayerCollision::lastCrashTag(World& world) {
    return world.State<CollisionState>().lastCrashTag;
}

std::string& PlayerCollision::lastCrashName(World& world) {
    return world.State<CollisionState>().lastCrashName;
}

void PlayerCollision::OnFirstFrame() {
    if (Haptics* h = GetWorld().FindSystem<Haptics>())
        h->Initialise();
    // A key that was never stored reads as 0, and 0 is the value that lets the crash vibrate.
    vib_enabled = GetWorld().Store().GetInt(keys::kVibration, 0);
}

void PlayerCollision::OnContact(const Contact& contact) {
    const SceneObject& other = contact.other->Object();
    if (!IsHazard(other))
        return;
    World& w = GetWorld();
    const Transform& self = GetTransform();
    if (deathEffect) {
        SceneObject& effect = w.Instantiate(*deathEffect, self.Position(), self.Rotation());
        clone = effect.Handle();
        w.Destroy(effect, 1.0f);
        if (AudioManager* audio = AudioManager::instance().Get())
            audio->Play(deathEffect->Name() == "AnimalExplosion" ? "FireExlosion"
                                                                 : deathEffect->Name());
    }
    if (const PlayerController* player = PlayerController::instance().Get();
        other.CompareTag("Rocket") && FiredBy(other, player)) {
        // The factor is read at the hit, not at the launch, so a bonus that runs out in flight no
        // longer counts. With a factor of 2, an obstacle gives 2000 and a tree 20000, while an
        // animal takes 10000.
        extraPts = player->extraPts;
        int points = 0;
        if (Object().CompareTag("Obstacle"))
            points = extraPts * 1000;
        if (Object().CompareTag("Tree"))
            points = extraPts * 10000;
        if (Object().CompareTag("Animal"))
            points = -extraPts * 5000;
        if (points != 0) {
            Planet::Score(w) += static_cast<float>(points);
            rocketPoints(w) += points;
            if (SceneObject* label = w.Find("Score"))
                if (auto* score = label->GetComponent<ScoreUI>())
                    score->addScore(points);
        }
    }
    if (Object().CompareTag("Player")) {
        GameManager* gm = GameManager::instance().Get();
        // Only the hazard that ends the run is counted and named; later ones find the run over.
        // This test and the one for the cause must both come before EndGame, or they would see the
        // run as ended already. Without a manager, every crash counts.
        if (!gm || !gm->RunOver()) {
            ++crashes(w);
            lastCrashTag(w) = other.Tag();
            lastCrashName(w) = other.Name();
        }
        StartRoutine(DestroyObj());
        if (vib_enabled == 0)
            if (Haptics* h = w.FindSystem<Haptics>())
                h->Peek();
        if (gm) {
            if (!gm->RunOver())
                gm->cause = CrashCause(other);
            gm->EndGame();
        }
        if (SceneObject* driver = w.Find("Driver"))
            driver->SetActive(false);
    } else {
        w.Destroy(Object());
    }
}

Routine PlayerCollision::DestroyObj() {
    // The box stays on for these 0.3 s, so further hazards can still reach OnContact before the
    // wreck is pinned.
    co_await WaitSeconds{0.3f};
    if (auto* box = Object().GetComponent<BoxCollider>())
        box->SetEnabled(false);
    if (auto* body = Object().GetComponent<FauxGravityBody>())
        body->placeOnSurface = true;
}

}  // namespace orbit
