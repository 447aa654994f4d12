#pragma once

#include <memory>
#include <string>

#include "platform/loop/World.h"

namespace orbit {

class Leaderboard;

/// The game's link to the platform's game services: signs in, reports run scores to the
/// leaderboard and opens its screen; a best score known to the board replaces the stored one.
class SocialPlatforms : public Behaviour {
public:
    static Ref<SocialPlatforms>& instance(World& world = World::Current());

    explicit SocialPlatforms(std::string leaderboardId = "orbit_rush_high_scores")
        : leaderboard_id(std::move(leaderboardId)) {}

    void OnFirstFrame() override;
    void ReportScore(long long score);
    void OpenLeaderboard();

private:
    std::shared_ptr<Leaderboard> leaderboard;
    std::string leaderboard_id;
};

}  // namespace orbit
