#pragma once

#include "platform/loop/World.h"
#include "platform/services/GameServices.h"

namespace orbit {

class Text;

/// The leaderboard screen the game draws itself: the best scores of a board, the player's own
/// row highlighted and their rank below when they are further down; "offline" when the board's
/// service cannot be reached. It registers with the game services, which open it on request; it
/// shows what they know at once, and the board again once they have fetched it.
class LeaderboardScreen : public Behaviour {
public:
    Ref<Text> rows;
    int count = 10;

    /// Registers at once: the screen starts hidden, and hidden objects get no first frame.
    void OnCreate() override;
    void Show(const std::string& leaderboardId);
    void Hide() { Object().SetActive(false); }

private:
    void Fill(const GameServices::BoardView& view);
};

}  // namespace orbit
