#include "services/LeaderboardScreen.h"

#include "platform/services/GameServices.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace orbit {

void LeaderboardScreen::OnCreate() {
    GameServices* services = GetWorld().FindSystem<GameServices>();
    if (!services)
        return;
    services->SetLeaderboardScreen([self = Object().HandleTo(this)](const std::string& id) {
        if (self)
            self->Show(id);
    });
}

void LeaderboardScreen::Show(const std::string& leaderboardId) {
    GameServices* services = GetWorld().FindSystem<GameServices>();
    GameServices::BoardView known;
    if (services)
        known.rows = services->TopScores(leaderboardId, count);
    Fill(known);
    Object().SetActive(true);
    if (services)
        services->LoadTopScores(leaderboardId, count,
                                [self = Object().HandleTo(this)](GameServices::BoardView view) {
                                    if (self)
                                        self->Fill(view);
                                });
}

void LeaderboardScreen::Fill(const GameServices::BoardView& view) {
    std::string text;
    int place = 0;
    bool ownShown = false;
    for (const LeaderboardRow& row : view.rows) {
        place = row.rank > 0 ? row.rank : place + 1;
        std::string line = std::to_string(place) + ".  " + row.name + "   " +
                           FormatN0(static_cast<double>(row.score));
        if (row.isLocalPlayer)
            line = "<color=#ffd75a><b>" + line + "</b></color>";
        ownShown = ownShown || row.isLocalPlayer;
        text += (text.empty() ? "" : "\n") + line;
    }
    if (view.rows.empty())
        text = "No scores yet";
    if (view.localRank > 0 && !ownShown)
        text += "\n\nYour rank: " + FormatN0(view.localRank);
    if (view.offline)
        text = "offline";
    if (rows)
        rows->text = text;
}

}  // namespace orbit
