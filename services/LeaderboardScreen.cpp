/*
 * Shows a leaderboard as one text block with controls laid over its ranked rows. The game services
 * call Show with a board, ToggleDay switches between that board and the day's, and both go through
 * Load, which fills the screen with the scores at hand and again when the answer arrives. Fill
 * also records the ranks that Watch turns into a request, so a row number refers to the view shown
 * last.
 */
#include "services/LeaderboardScreen.h"

#include <cstdio>
#include <ctime>

#include "meta/DailyChallenge.h"
#include "platform/services/GameServices.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

void LeaderboardScreen::OnCreate() {
    GameServices* services = GetWorld().FindSystem<GameServices>();
    if (!services)
        return;
    // The callback may outlive this screen, so it holds a handle and tests it instead of capturing
    // a bare pointer.
    services->SetLeaderboardScreen([self = Object().HandleTo(this)](const std::string& id) {
        if (self)
            self->Show(id);
    });
}

std::string LeaderboardScreen::DayBoard(World& world) {
    if (const RunChallenge* challenge = world.FindSystem<RunChallenge>())
        if (const DailyChallenge* daily = challenge->Active())
            return daily->board;
    const auto now = static_cast<std::time_t>(world.GetClock().UnixSeconds());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char board[64];
    // The struct counts years from 1900 and months from 0, so March, held as 2, prints as 03.
    std::snprintf(board, sizeof board, "daily-%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday);
    return board;
}

void LeaderboardScreen::Show(const std::string& leaderboardId) {
    opened_ = leaderboardId;
    board_ = leaderboardId;
    Object().SetActive(true);
    Load();
}

void LeaderboardScreen::ToggleDay() {
    board_ = board_ == opened_ ? DayBoard(GetWorld()) : opened_;
    Load();
}

void LeaderboardScreen::Load() {
    if (Text* h = heading.Get())
        h->text = board_ == opened_ ? N_("<b>BEST SCORES</b>") : N_("<b>TODAY'S BEST</b>");
    GameServices* services = GetWorld().FindSystem<GameServices>();
    GameServices::BoardView known;
    if (services)
        known.rows = services->TopScores(board_, count);
    Fill(known);
    if (services)
        services->LoadTopScores(
            board_, count,
            [self = Object().HandleTo(this), board = board_](GameServices::BoardView view) {
                // An answer for a board that was toggled away from meanwhile is dropped; it would
                // otherwise overwrite the other board's rows.
                if (self && self->board_ == board)
                    self->Fill(view);
            });
}

void LeaderboardScreen::Watch(size_t row) {
    if (row >= ranks_.size())
        return;
    WatchRequest& request = GetWorld().System<WatchRequest>();
    request.board = board_;
    request.rank = ranks_[row];
}

void LeaderboardScreen::Fill(const GameServices::BoardView& view) {
    const Language& lang = GetWorld().System<Language>();
    std::string text;
    int place = 0;
    bool ownShown = false;
    ranks_.clear();
    for (const LeaderboardRow& row : view.rows) {
        // A row without a rank counts on from the one before: ranks 0, 0 give places 1, 2, and
        // ranks 5, 0 give 5, 6.
        place = row.rank > 0 ? row.rank : place + 1;
        // Only the server's ranks name a run whose replay it keeps.
        if (row.rank > 0)
            ranks_.push_back(row.rank);
        std::string line = std::to_string(place) + ".  " + row.name + "   " +
                           FormatN0(static_cast<double>(row.score));
        if (row.isLocalPlayer)
            line = "<color=#ffd75a><b>" + line + "</b></color>";
        ownShown = ownShown || row.isLocalPlayer;
        text += (text.empty() ? "" : "\n") + line;
    }
    if (view.rows.empty())
        text = lang.Tr("No scores yet");
    if (view.localRank > 0 && !ownShown)
        text += "\n\n" + lang.Tr("Your rank: %s", {FormatN0(view.localRank)});
    if (view.offline) {
        text = lang.Tr("offline");
        // With no ranks left, the row controls are switched off below and Watch ignores any row.
        ranks_.clear();
    }
    // The text must be set before it is measured. Its height is shared among the rows, plus a
    // blank line and the rank line when the player's own rank follows: 240 for 10 rows and a rank
    // is 20 a line. Testing ranks_ also rules out a division by zero.
    Text* shown = rows.Get();
    if (shown)
        shown->text = text;
    // A control over each row's line, as high as a line is drawn.
    const float line =
        shown && !ranks_.empty()
            ? shown->PreferredSize().y /
                  static_cast<float>(view.rows.size() + (view.localRank > 0 && !ownShown ? 2 : 0))
            : 0.0f;
    for (size_t i = 0; i < rowControls.size(); ++i) {
        RectTransform* control = rowControls[i].Get();
        if (!control)
            continue;
        // Control i stands for ranks_[i], which matches line i as long as no unranked row comes
        // before a ranked one.
        const bool on = i < ranks_.size() && i < view.rows.size();
        control->Object().SetActive(on);
        if (on) {
            control->anchoredPosition.y = -line * static_cast<float>(i);
            control->sizeDelta.y = line;
        }
    }
}

}  // namespace orbit
