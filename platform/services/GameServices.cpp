#include "platform/services/GameServices.h"

namespace orbit {

std::shared_ptr<Leaderboard> GameServices::CreateLeaderboard() {
    return std::make_shared<Leaderboard>(*this);
}

void GameServices::ShowLeaderboardUI(std::string leaderboardId) {
    if (screen_) {
        screen_(leaderboardId);
        return;
    }
    if (!warnedNoScreen_)
        world_.GetLog().Warning("services: the game has no leaderboard screen to show");
    warnedNoScreen_ = true;
}

void GameServices::Answer(std::function<void()> answer) {
    answers_.Post(world_.GetTime().frameCount, std::move(answer));
}

void GameServices::Update() {
    answers_.RunBefore(world_.GetTime().frameCount);
}

}  // namespace orbit
