#include "services/RadialProgress.h"

#include "core/PlayerController.h"
#include "platform/ui/Image.h"

namespace orbit {

void RadialProgress::OnFirstFrame() {
    instance = Object().HandleTo(this);
    LoadingBar = Object().GetComponent<Image>();
}

void RadialProgress::StartCounter() {
    DestroyPowerUps();
    if (LoadingBar) {
        LoadingBar->fillAmount = 1.0f;
        LoadingBar->color = color;
    }
    StopAllRoutines();
    CancelDeferredCalls();
    if (PlayerController* player = PlayerController::instance.Get()) {
        player->StopAllRoutines();
        player->resetPlayer();
    }
    StartRoutine(StartLoading());
    CallLater(&RadialProgress::DestroyPowerUps, duration);
}

void RadialProgress::DestroyPowerUps() {
    World& w = GetWorld();
    powerUps.clear();
    for (SceneObject* o : w.FindAllWithTag("PowerUp")) {
        powerUps.push_back(o->Handle());
        w.Destroy(*o);
    }
}

Routine RadialProgress::StartLoading() {
    float totalTime = duration;
    // Runs until the next restart stops it; after `duration` it keeps showing an empty gauge.
    while (totalTime <= duration) {
        if (LoadingBar)
            LoadingBar->fillAmount = duration > 0.0f ? Clamp01(totalTime / duration) : 0.0f;
        totalTime -= GetWorld().GetTime().deltaTime;
        co_await NextFrame{};
    }
}

}  // namespace orbit
