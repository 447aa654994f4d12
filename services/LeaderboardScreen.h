#pragma once

#include <string>
#include <vector>

#include "platform/loop/World.h"
#include "platform/services/GameServices.h"

namespace orbit {

class RectTransform;
class Text;

/// A run of a board the player chose to watch: the app fetches its replay, plays it in a world of
/// its own and clears the request.
struct WatchRequest : WorldSystem {
    explicit WatchRequest(World&) {}
    std::string board;
    int rank = 0;  ///< 0: none asked for
};

/// The leaderboard screen the game draws itself: the best scores of a board, the player's own
/// row highlighted and their rank below when they are further down; "offline" when the board's
/// service cannot be reached. It registers with the game services, which open it on request; it
/// shows what they know at once, and the board again once they have fetched it. Its Today control
/// switches to the day's board ("daily-YYYY-MM-DD") and back; each row of a board fetched from
/// the server can be chosen to watch its run.
class LeaderboardScreen : public Behaviour {
public:
    Ref<Text> rows;
    Ref<Text> heading;
    /// One control over each row's line, in order; shown over the rows a board has.
    std::vector<Ref<RectTransform>> rowControls;
    int count = 10;

    /// Registers at once: the screen starts hidden, and hidden objects get no first frame.
    void OnCreate() override;
    void Show(const std::string& leaderboardId);
    void Hide() { Object().SetActive(false); }
    /// Between the board it was opened on and the day's board.
    void ToggleDay();
    /// Asks to watch the run of the `row`-th row shown (from 0).
    void Watch(size_t row);
    const std::string& Board() const { return board_; }
    /// The day's board: the daily run's, else today's by the world's clock (UTC).
    static std::string DayBoard(World& world);

private:
    void Load();
    void Fill(const GameServices::BoardView& view);

    std::string opened_;
    std::string board_;
    std::vector<int> ranks_;
};

}  // namespace orbit
