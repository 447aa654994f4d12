#include "platform/services/GameServices.h"

#include <iterator>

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
    answers_.push_back({world_.GetTime().frameCount, std::move(answer)});
}

void GameServices::Update() {
    const long long frame = world_.GetTime().frameCount;
    auto due = answers_.begin();
    while (due != answers_.end() && due->frame < frame)
        ++due;
    if (due == answers_.begin())
        return;
    // An answer may ask again; what it asks waits for a later frame.
    std::vector<Pending> ready(std::make_move_iterator(answers_.begin()),
                               std::make_move_iterator(due));
    answers_.erase(answers_.begin(), due);
    for (Pending& p : ready)
        p.answer();
}

}  // namespace orbit
