/*
 * Runs one play session from scene start to the change of scene that ends it. `OnCreate` registers
 * the manager and resets the score, `OnFrame` watches for player input, and `EndGame` schedules
 * both the panel and the automatic exit. That exit exists twice, as a deferred call and as the
 * time in `leaveAt_`, and the two must be set and cancelled together. While another screen covers
 * the panel, `held_` keeps the seconds left instead.
 */
#include "core/GameManager.h"

#include <algorithm>

#include "core/FauxGravityBody.h"
#include "core/Planet.h"
#include "meta/EnergyBars.h"
#include "meta/UnixTime.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Canvas.h"

namespace orbit {

namespace {
// With `solid` false the player's box collider is off and the body is pinned to the planet's
// surface; true restores both.
void SetPlayerHeld(SceneObject* player, bool solid) {
    if (!player)
        return;
    if (auto* box = player->GetComponent<BoxCollider>())
        box->SetEnabled(solid);
    if (auto* body = player->GetComponent<FauxGravityBody>())
        body->placeOnSurface = !solid;
}

/// Tilting the device this far (in g) from where it rested at the start counts as input.
constexpr float kTiltMoved = 0.25f;
/// A trigger pulled this far counts as input.
constexpr float kTriggerPulled = 0.2f;

bool PlayerActed(const Input& in, Vec3 restingTilt) {
    if (in.TouchCount() > 0 || glm::length(in.LeftStick()) > Input::kStickDeadZone ||
        in.Triggers().x > kTriggerPulled || in.Triggers().y > kTriggerPulled ||
        glm::length(in.Acceleration() - restingTilt) > kTiltMoved)
        return true;
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        if (in.KeyHeld(static_cast<Key>(k)))
            return true;
    for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b)
        if (in.ButtonHeld(static_cast<GamepadButton>(b)))
            return true;
    return false;
}

/// The run state of the manager's class: one a world.
struct ManagerState {
    Ref<GameManager> instance;
    int runs = 0;
};
}  // namespace

Ref<GameManager>& GameManager::instance(World& world) {
    return world.State<ManagerState>().instance;
}

int& GameManager::runs(World& world) {
    return world.State<ManagerState>().runs;
}

int32_t GameManager::GetUnixTime() {
    return UnixTimeNow();
}

void GameManager::OnCreate() {
    instance(GetWorld()) = Object().HandleTo(this);
    startFrame_ = GetWorld().GetTime().frameCount + 1;
    Planet::Score(GetWorld()) = 0.0f;
    if (SceneObject* p = GetWorld().FindWithTag("Player"))
        player = p->Handle();
    restingTilt_ = GetWorld().System<Input>().Acceleration();
    if (is_main) {
        // The bar is spent when the scene starts, so a restart, which reloads the scene, spends
        // another.
        energy::SpendBar(GetWorld().Store(), GetUnixTime());
        ++runs(GetWorld());
    }
}

void GameManager::OnFrame() {
    // Once set this stays set, so a single input marks the whole run as attended.
    if (!attended_)
        attended_ = PlayerActed(GetWorld().System<Input>(), restingTilt_);
    // A screen over the panel (the scores) holds the countdown: nothing leaves behind it.
    const bool covered =
        gameOverUI && gameOverUI->ActiveInHierarchy() && !Canvas::TouchesReach(*gameOverUI);
    if (covered && leaveAt_) {
        // With 4 seconds left when the scores open, 4 is stored and the calls are cancelled; on
        // closing, `LeaveLater(4)` starts them again. The panel is already showing, so its own
        // delayed call is not lost.
        held_ = std::max(0.0f, static_cast<float>(*leaveAt_ - GetWorld().GetTime().time));
        CancelDeferredCalls();
        leaveAt_.reset();
    } else if (!covered && held_) {
        const float left = *held_;
        held_.reset();
        LeaveLater(left);
    }
}

void GameManager::EndGame() {
    // The wreck hit again while the panel is on its way changes nothing.
    if (over_ && (leaveAt_ || held_))
        return;
    // `PauseGame` clears the timers but leaves `over_` set, so a following `EndGame` arrives here
    // with `crashed` false and shows the panel at once. `ResumeGame` clears `over_`, making the
    // next crash a new one.
    const bool crashed = !over_;
    over_ = true;
    // Must be settled before `LeaveLater`, which reads it to choose the scene.
    leavesForMenu_ = energy::BarsLeft(GetWorld().Store()) < 1 || (is_main && !attended_);
    // A crash is seen before the panel covers it; a skipped revive video brings it back at once.
    if (crashed)
        CallLater(&GameManager::ShowPanel, kPanelDelay);
    else
        ShowPanel();
    // Counted from now, so the panel's delay is part of this time.
    LeaveLater(energy::kDeferredDelay);
}

void GameManager::ShowPanel() {
    // What the panel shows as it opens.
    shownScore_ = Planet::Score();
    if (gameOverUI)
        gameOverUI->SetActive(true);
}

void GameManager::LeaveLater(float seconds) {
    if (leavesForMenu_)
        CallLater(&GameManager::Menu, seconds);
    else
        CallLater(&GameManager::Restart, seconds);
    leaveAt_ = GetWorld().GetTime().time + seconds;
}

float GameManager::CountedScore() const {
    // Until the panel opens there is no stored score, so the live one is still used.
    return over_ && shownScore_ ? *shownScore_ : Planet::Score();
}

std::optional<float> GameManager::SecondsToLeave() const {
    if (held_)
        return held_;
    if (!leaveAt_)
        return std::nullopt;
    return static_cast<float>(*leaveAt_ - GetWorld().GetTime().time);
}

void GameManager::PauseGame() {
    if (gameOverUI)
        gameOverUI->SetActive(false);
    CancelDeferredCalls();
    leaveAt_.reset();
    held_.reset();
    is_paused = true;
}

void GameManager::ResumeGame() {
    if (adsBtn)
        adsBtn->SetActive(false);
    over_ = false;
    shownScore_.reset();
    cause.clear();
    is_paused = false;
}

void GameManager::Pause() {
    SetPlayerHeld(player.Get(), false);
    is_paused = true;
}

void GameManager::Resume() {
    SetPlayerHeld(player.Get(), true);
    is_paused = false;
}

void GameManager::Menu() {
    GetWorld().LoadScene("Menu 1");
}

void GameManager::Restart() {
    GetWorld().LoadScene(GetWorld().ActiveSceneIndex());
}

void GameOver::OnFrame() {
    GetTransform().SetLocalScale(Vec3(1.0f));
}

void GameOver::Restart() {
    // The timed exit skips this check because `EndGame` has already chosen the menu when no bar is
    // left.
    if (energy::BarsLeft(GetWorld().Store()) < 1)
        return;
    if (GameManager* gm = GameManager::instance().Get())
        gm->Restart();
}

}  // namespace orbit
