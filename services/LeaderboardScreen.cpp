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
    std::string text;
    int place = 0;
    if (services) {
        for (const LeaderboardRow& row : services->TopScores(leaderboardId, count)) {
            std::string line = std::to_string(++place) + ".  " + row.name + "   " +
                               FormatN0(static_cast<double>(row.score));
            if (row.isLocalPlayer)
                line = "<color=#ffd75a><b>" + line + "</b></color>";
            text += (place > 1 ? "\n" : "") + line;
        }
    }
    if (place == 0)
        text = "No scores yet";
    if (rows)
        rows->text = text;
    Object().SetActive(true);
}

}  // namespace orbit
