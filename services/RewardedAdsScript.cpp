/*
 * Offers a revive in exchange for a rewarded video. ShowRewardedVideo asks the service for the
 * video and pauses the game; the service later reports to OnVideoFinished, which either ends the
 * run or resumes it and starts the blinking routine. The awaitingResult_ flag ties the two
 * together, so one request leads to at most one outcome.
 */
#include "services/RewardedAdsScript.h"

#include "core/FauxGravityBody.h"
#include "core/GameManager.h"
#include "platform/physics/Collider.h"
#include "platform/services/ServiceSettings.h"

namespace orbit {

namespace {
/// The revives of a world's runs.
struct ReviveState {
    int revives = 0;
};
}  // namespace

int& RewardedAdsScript::revives(World& world) {
    return world.State<ReviveState>().revives;
}

void RewardedAdsScript::OnFirstFrame() {
    World& w = GetWorld();
    if (const ServiceSettings* settings = w.FindSystem<ServiceSettings>())
        gameId = settings->adsGameId;
    if (RewardedVideo* ads = w.FindSystem<RewardedVideo>()) {
        // Listening starts before Initialize, so the component is already registered when the
        // service begins its work.
        ads->AddListener(*this);
        ads->Initialize(gameId, testMode);
    } else {
        w.GetLog().Warning("RewardedAdsScript: no rewarded-video service; the revive is off");
    }
    if (SceneObject* p = w.FindWithTag("Player"))
        player = p->Handle();
}

void RewardedAdsScript::OnDestroyed() {
    // Undoes AddListener, so that the service does not keep calling a component that is gone.
    if (RewardedVideo* ads = GetWorld().FindSystem<RewardedVideo>())
        ads->RemoveListener(*this);
}

void RewardedAdsScript::ShowRewardedVideo() {
    RewardedVideo* ads = GetWorld().FindSystem<RewardedVideo>();
    if (!ads || !ads->IsReady(myPlacementId)) {
        GetWorld().GetLog().Info(
            "Rewarded video is not ready at the moment! Please try again later!");
        return;
    }
    awaitingResult_ = true;
    ads->Show(myPlacementId);
    if (GameManager* gm = GameManager::instance().Get())
        gm->PauseGame();
}

void RewardedAdsScript::OnVideoFinished(const std::string&, ShowResult result) {
    if (!awaitingResult_)
        return;
    // Cleared before acting, so a repeated result for the same request is ignored.
    awaitingResult_ = false;
    GameManager* gm = GameManager::instance().Get();
    switch (result) {
        case ShowResult::Failed:
            if (gm)
                gm->EndGame();
            GetWorld().GetLog().Warning("The ad did not finish due to an error.");
            break;
        case ShowResult::Skipped:
            if (gm)
                gm->EndGame();
            break;
        case ShowResult::Finished:
            if (SceneObject* p = player.Get())
                if (SceneObject* driver = p->Child(1))
                    driver->SetActive(true);
            StartRoutine(DoBlinks(1.0f, 0.2f));
            if (gm)
                gm->ResumeGame();
            // Only a video watched to the end counts as a revive.
            ++revives(GetWorld());
            break;
    }
}

Routine RewardedAdsScript::DoBlinks(float duration, float seconds) {
    Ref<SceneObject> Driver;
    if (SceneObject* p = player.Get())
        if (SceneObject* d = p->Child(1))
            Driver = d->Handle();
    // Each pass takes one frame time off but waits `seconds`. At a steady 60 frames per second,
    // 1.0 lasts about 60 passes of 0.2 seconds, some 12 seconds; at 30 frames per second, about 6.
    while (duration > 0.0f) {
        // The frame time, not the pause: the grace period grows with the frame rate.
        duration -= GetWorld().GetTime().deltaTime;
        if (Driver)
            Driver->SetActive(!Driver->ActiveSelf());
        co_await WaitSeconds{seconds};
    }
    // The toggling can stop on a hidden pass, so the driver is shown explicitly.
    if (Driver)
        Driver->SetActive(true);
    if (SceneObject* p = player.Get()) {
        // The collider is switched on only here, after the blinking, so one that was off stays off
        // for the whole grace period.
        if (auto* box = p->GetComponent<BoxCollider>())
            box->SetEnabled(true);
        if (auto* body = p->GetComponent<FauxGravityBody>())
            body->placeOnSurface = false;
    }
}

}  // namespace orbit
