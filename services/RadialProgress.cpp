/*
 * Runs one power-up period at a time on the gauge. StartCounter clears the previous period and
 * starts two things side by side: a routine that drains the bar frame by frame, and a deferred
 * call to EndPowerUp that closes the period. The player's effect is not ended here; whoever starts
 * it does so after StartCounter, with its own duration.
 */
#include "services/RadialProgress.h"

#include "core/PlayerController.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace orbit {

Ref<RadialProgress>& RadialProgress::instance(World& world) {
    return world.State<Ref<RadialProgress>>();
}

void RadialProgress::OnFirstFrame() {
    instance(GetWorld()) = Object().HandleTo(this);
    LoadingBar = Object().GetComponent<Image>();
    // Read before the first hide, which overwrites this alpha with 0.
    if (track)
        trackAlpha_ = track->color.w;
    ShowPowerUp(false);
}

void RadialProgress::StartCounter() {
    DestroyPowerUps();
    if (LoadingBar) {
        LoadingBar->fillAmount = 1.0f;
        LoadingBar->color = color;
    }
    StopAllRoutines();
    // Drops the EndPowerUp still pending from the previous period. With 15 seconds each and
    // pickups at 0 and 10, it would otherwise fire at 15 and clear the second power-up, which is
    // due to end at 25.
    CancelDeferredCalls();
    if (PlayerController* player = PlayerController::instance().Get()) {
        player->StopAllRoutines();
        player->resetPlayer();
    }
    if (Text* label = nameLabel.Get())
        label->text = powerUpName;
    if (RawImage* image = symbolImage.Get()) {
        image->texture = symbol;
        image->color = color;
    }
    ShowPowerUp(true);
    StartRoutine(StartLoading());
    CallLater(&RadialProgress::EndPowerUp, duration);
}

void RadialProgress::EndPowerUp() {
    DestroyPowerUps();
    ShowPowerUp(false);
}

void RadialProgress::ShowPowerUp(bool shown) {
    if (nameLabel)
        nameLabel->Object().SetActive(shown);
    if (symbolImage)
        symbolImage->Object().SetActive(shown);
    if (track)
        track->color.w = shown ? trackAlpha_ : 0.0f;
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
        // With a duration of 15, 6 seconds in, totalTime is 9 and the bar shows 0.6. A duration of
        // 0 gives an empty bar instead of a division by zero.
        if (LoadingBar)
            LoadingBar->fillAmount = duration > 0.0f ? Clamp01(totalTime / duration) : 0.0f;
        totalTime -= GetWorld().GetTime().deltaTime;
        co_await NextFrame{};
    }
}

}  // namespace orbit
