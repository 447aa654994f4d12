/*
 * Refreshes the game-over panel on each frame from the run manager and the stored energy.
 * OnFirstFrame records the restart image's colour and the place of the control beside the revive
 * one as they were laid out, and OnFrame switches between those and the greyed or centred look.
 * While there is no manager, nothing is updated.
 */
#include "core/GameOverStatus.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "meta/EnergyBars.h"
#include "platform/ui/Button.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

std::string GameOverStatus::CountdownText(const GameManager& run) {
    const std::optional<float> left = run.SecondsToLeave();
    if (!left)
        return "";
    // Rounds up, so 3.2 s left reads 4, and 0 shows only once the time is used up; a negative rest
    // is held at 0.
    const int seconds = std::max(0, static_cast<int>(std::ceil(*left)));
    KeyValueStore& store = run.GetWorld().Store();
    const Language& lang = run.GetWorld().System<Language>();
    const int bars = energy::BarsLeft(store);
    const std::string s = std::to_string(seconds);
    // Tested before the plain menu case below: a run that was both untouched and out of energy has
    // to say when the next bar comes.
    if (run.LeavesForMenu() && bars < 1)
        return lang.Tr("Back to the menu in %s s\nNo energy: %s",
                       {s, energy::NextBarText(lang, store, GameManager::GetUnixTime())});
    // Nobody played this run: the next would burn a bar for nothing.
    if (run.LeavesForMenu())
        return lang.Tr("Back to the menu in %s s\nRestart to play again", {s});
    std::string text = lang.Tr("Next run in %s s", {s});
    if (!run.is_main)
        return text;
    return text + "\n" +
           (bars == 1 ? lang.Tr("uses the last energy bar")
                      : lang.TrN("uses 1 of %s energy bar", "uses 1 of %s energy bars",
                                 static_cast<unsigned long>(bars), {FormatN0(bars)}));
}

void GameOverStatus::OnFirstFrame() {
    if (besideRevive)
        besideX_ = besideRevive->anchoredPosition.x;
    if (restart)
        if (const auto* image = restart->Object().GetComponent<RawImage>())
            restartColor_ = image->color;
}

void GameOverStatus::OnFrame() {
    const GameManager* run = GameManager::instance.Get();
    if (!run)
        return;
    if (cause)
        cause->text = run->cause;
    if (countdown)
        countdown->text = CountdownText(*run);
    if (besideRevive && revive)
        besideRevive->anchoredPosition.x = revive->ActiveSelf() ? besideX_ : 0.0f;
    const bool greyed = energy::BarsLeft(run->GetWorld().Store()) < 1;
    // Acts only when the state flips, so a bar that arrives while the panel is open turns the
    // control back on. Both colours keep the recorded alpha.
    if (Button* b = restart.Get(); b && greyed != restartGreyed_) {
        restartGreyed_ = greyed;
        b->interactable = b->navigable = !greyed;
        if (auto* image = b->Object().GetComponent<RawImage>())
            image->color = greyed ? Vec4(0.4f, 0.42f, 0.48f, restartColor_.w) : restartColor_;
    }
}

}  // namespace orbit
