/*
 * Answers service requests from local data through callbacks that are queued with the current
 * frame number instead of being called at once. `Update` hands the queue the current frame, so
 * answers depend on it being called regularly.
 */
#include "platform/services/GameServices.h"

#include <cstdlib>

namespace orbit {

std::string LocalPlayerName() {
    const char* user = std::getenv("USER");
    return user && *user ? user : "Player";
}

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

void GameServices::LoadTopScores(std::string leaderboardId, int count,
                                 std::function<void(BoardView)> done) {
    // `TopScores` is evaluated when the answer runs, so it reflects the scores at that moment. The
    // id and callback are moved in to outlive this call.
    Answer([this, leaderboardId = std::move(leaderboardId), count, done = std::move(done)] {
        done({TopScores(leaderboardId, count), 0, false});
    });
}

void GameServices::LoadDaily(std::function<void(std::optional<ServedDaily>)> done) {
    // The answer is always empty, so callers must handle having no daily.
    Answer([done = std::move(done)] { done(std::nullopt); });
}

void GameServices::Answer(std::function<void()> answer) {
    answers_.Post(world_.GetTime().frameCount, std::move(answer));
}

void GameServices::Update() {
    answers_.RunBefore(world_.GetTime().frameCount);
}

}  // namespace orbit
