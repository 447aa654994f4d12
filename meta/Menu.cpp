/*
 * Turns the stored slot stamps into a bar count, paints the bars to match and lets that count
 * decide whether a run may start. The recount on the first frame leaves its result in `index`,
 * which both kinds of start check; no bar is spent here. An accepted start only triggers the
 * animation, so the challenge set or cleared right after it is in place before `LoadLevel` brings
 * in the game scene.
 */
#include "meta/Menu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "meta/DailyChallenge.h"
#include "meta/EnergyBars.h"
#include "meta/StoredKeys.h"
#include "meta/UnixTime.h"
#include "platform/render/Animator.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/RawImage.h"
#include "services/AudioManager.h"

namespace orbit {

int32_t Menu::GetUnixTime() {
    return UnixTimeNow();
}

void Menu::Paint(size_t bar, Vec4 color) {
    if (bar >= bars.size() || !bars[bar])
        return;
    if (auto* image = bars[bar]->GetComponent<RawImage>())
        image->color = color;
}

void Menu::OnCreate() {
    if (RunChallenge* run = GetWorld().FindSystem<RunChallenge>())
        run->Set(std::nullopt);
}

void Menu::OnFirstFrame() {
    Recount();
}

void Menu::Recount() {
    KeyValueStore& store = GetWorld().Store();
    const int n = static_cast<int>(bars.size());
    index = std::clamp(store.GetInt(keys::kBar, n), 0, n);
    // One commit: a kill half way would leave the count and the slots disagreeing.
    std::vector<std::string> slots;
    // Reserved up front so that no `emplace_back` moves the strings that `slot` and the queued
    // writes may refer to.
    slots.reserve(static_cast<size_t>(n));
    std::vector<KeyValueStore::IntEntry> writes;
    int found = 0;
    for (int j = 1; j <= n; ++j) {
        const int32_t now = GetUnixTime();
        const std::string& slot = slots.emplace_back(keys::TimeBar(j));
        int32_t stamp = store.GetInt(slot, 0);
        // A stamp in the future waits from now: kept as it is, it would wait again tomorrow.
        if (stamp != 0 && SecondsSince(now, stamp) < 0) {
            stamp = now;
            writes.push_back({slot, stamp});
        }
        // The wait must exceed 7200 seconds: a slot stamped 1000 still waits at 8200 and refills
        // at 8201.
        if (energy::SlotRefilled(stamp, now)) {
            Paint(static_cast<size_t>(j - 1), energy::kFullColor);
            stamp = 0;
            writes.push_back({slot, stamp});
        }
        if (stamp == 0)
            index = ++found;
    }
    // With no full slot, `index` stays the clamped stored count and that count is not rewritten.
    if (found > 0)
        writes.push_back({keys::kBar, found});
    if (!writes.empty())
        store.SetInts(writes);
    // Empty bars go by number, not by slot: with slot 1 refilled and only slot 2 waiting, `index`
    // is 4 and bar 0 is the one painted empty.
    for (int i = 0; i < n - index; ++i)
        Paint(static_cast<size_t>(i), energy::kEmptyColor);
}

void Menu::RecountShown() {
    // `Recount` paints full only the slots that refill in that pass, so a bar emptied earlier
    // could keep its old colour.
    for (size_t i = 0; i < bars.size(); ++i)
        Paint(i, energy::kFullColor);
    Recount();
}

void Menu::Click() {
    // The registry comes with the scene; a menu shown without one stays silent.
    if (AudioManager* audio = AudioManager::instance().Get())
        audio->Play("Click");
}

void Menu::StartGame() {
    if (GetWorld().Store().GetInt(keys::kLockedPlanet, 0) != 0)
        return;
    if (Start())
        if (RunChallenge* run = GetWorld().FindSystem<RunChallenge>())
            run->Set(std::nullopt);
}

void Menu::StartDaily(const DailyChallenge& challenge) {
    if (Start())
        GetWorld().System<RunChallenge>().Set(challenge);
}

bool Menu::Start() {
    if (index < 1) {
        if (AudioManager* audio = AudioManager::instance().Get())
            audio->Play("NoEnergy");
        // A second press would otherwise leave two wobbles turning the same row.
        StopAllRoutines();
        StartRoutine(ShakeBars());
        if (noEnergyCard)
            noEnergyCard->SetActive(true);
        return false;
    }
    if (animator)
        animator->SetTrigger("Start");
    Click();
    return true;
}

Routine Menu::ShakeBars() {
    // A wobble of the row about its centre: turning leaves the row's placement to the layout.
    SceneObject* row = bars.empty() || !bars[0] ? nullptr : bars[0]->Parent();
    if (!row)
        co_return;
    const Ref<SceneObject> handle = row->Handle();
    constexpr float kSeconds = 0.4f;
    for (float t = 0.0f; t < kSeconds; t += GetWorld().GetTime().deltaTime) {
        // About three swings that fade out: at t = 0.1 this is 6 * sin(5) * 0.75, roughly -4.3
        // degrees.
        const float degrees = 6.0f * std::sin(t * 50.0f) * (1.0f - t / kSeconds);
        handle->GetTransform().SetLocalRotation(AngleAxis(degrees, Vec3(0, 0, 1)));
        co_await NextFrame{};
        // The row may be destroyed while the routine waits for the next frame.
        if (!handle)
            co_return;
    }
    handle->GetTransform().SetLocalRotation(Identity());
}

void Menu::Quit() {
    GetWorld().GetLog().Info("QUITTING");
    Click();
    GetWorld().Quit();
}

void Menu::Hover() {
    Click();
}

void Menu::LoadLevel() {
    GetWorld().LoadScene(GetWorld().ActiveSceneIndex() + 1);
}

}  // namespace orbit
