#pragma once

#include "platform/loop/World.h"

namespace orbit {

class Text;

/// The leaderboard screen the game draws itself: the best scores of a board, the player's own
/// row highlighted. It registers with the game services, which open it on request.
class LeaderboardScreen : public Behaviour {
public:
    Ref<Text> rows;
    int count = 10;

    /// Registers at once: the screen starts hidden, and hidden objects get no first frame.
    void OnCreate() override;
    void Show(const std::string& leaderboardId);
    void Hide() { Object().SetActive(false); }
};

}  // namespace orbit
