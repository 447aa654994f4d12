#include "core/GameManager.h"

#include "core/FauxGravityBody.h"
#include "core/Planet.h"
#include "meta/EnergyBars.h"
#include "meta/UnixTime.h"
#include "platform/physics/Collider.h"

namespace orbit {

namespace {
void SetPlayerHeld(SceneObject* player, bool solid) {
    if (!player)
        return;
    if (auto* box = player->GetComponent<BoxCollider>())
        box->SetEnabled(solid);
    if (auto* body = player->GetComponent<FauxGravityBody>())
        body->placeOnSurface = !solid;
}
}  // namespace

int32_t GameManager::GetUnixTime() {
    return UnixTimeNow();
}

void GameManager::OnCreate() {
    instance = Object().HandleTo(this);
    startFrame_ = GetWorld().GetTime().frameCount + 1;
    Planet::Score = 0.0f;
    if (SceneObject* p = GetWorld().FindWithTag("Player"))
        player = p->Handle();
    if (is_main) {
        energy::SpendBar(GetWorld().Store(), GetUnixTime());
        ++runs;
    }
}

void GameManager::EndGame() {
    // What the panel shows as it opens; another contact while it shows changes nothing.
    if (!over_ || (gameOverUI && !gameOverUI->ActiveSelf()))
        finalScore_ = Planet::Score;
    over_ = true;
    if (gameOverUI)
        gameOverUI->SetActive(true);
    leavesForMenu_ = energy::BarsLeft(GetWorld().Store()) < 1;
    if (leavesForMenu_)
        CallLater(&GameManager::Menu, energy::kDeferredDelay);
    else
        CallLater(&GameManager::Restart, energy::kDeferredDelay);
    leaveAt_ = GetWorld().GetTime().time + energy::kDeferredDelay;
}

float GameManager::CountedScore() const {
    return over_ ? finalScore_ : Planet::Score;
}

std::optional<float> GameManager::SecondsToLeave() const {
    if (!leaveAt_)
        return std::nullopt;
    return static_cast<float>(*leaveAt_ - GetWorld().GetTime().time);
}

void GameManager::PauseGame() {
    if (gameOverUI)
        gameOverUI->SetActive(false);
    CancelDeferredCalls();
    leaveAt_.reset();
    is_paused = true;
}

void GameManager::ResumeGame() {
    if (adsBtn)
        adsBtn->SetActive(false);
    over_ = false;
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
    if (energy::BarsLeft(GetWorld().Store()) < 1)
        return;
    if (GameManager* gm = GameManager::instance.Get())
        gm->Restart();
}

}  // namespace orbit
