#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "meta/DailyChallenge.h"
#include "platform/loop/World.h"

namespace orbit {

class Menu;
class Language;
class Text;

/// What the player stands at on a day's board.
struct DailyStanding {
    long long best = 0;
    int rank = 0;  ///< 1 is the top
};

/// The menu's Daily control: the day's date, the time left in it and the player's best and rank
/// on the day's board (the server's around this device; the local board for the local daily). It
/// asks the services for today's challenge, keeps a fetched one in the saved game so the day plays
/// offline, and starts the day's run when activated.
class DailyPanel : public Behaviour {
public:
    Ref<Text> text;
    Ref<Menu> menu;
    int planets = 1;

    /// The control's caption: "<b>DAILY</b> 2026-12-25", the time left "5:12:09 left" and
    /// "best 1,234 · #3" (or "no run yet"), in the language `lang`.
    static std::string Caption(const Language& lang, const DailyChallenge& challenge,
                               int64_t secondsLeft, const std::optional<DailyStanding>& standing);

    void OnFirstFrame() override;
    void OnFrame() override;
    /// Starts the day's run.
    void Play();

    const DailyChallenge& Challenge() const { return challenge_; }

private:
    /// Takes up the day the clock reads and asks for its challenge and standing.
    void NewDay(const std::string& date);
    void LoadStanding();
    void Show(int64_t now);

    DailyChallenge challenge_;
    std::optional<DailyStanding> standing_;
    int64_t shown_ = -1;
    unsigned language_ = 0;
};

}  // namespace orbit
