/*
 * Shows the day's challenge with a running countdown and the player's standing, and hands that
 * challenge to the menu to start. NewDay first shows a challenge this machine already knows, then
 * asks the server only if that one was derived locally. Answers arrive through callbacks, which
 * check that the panel still exists and still shows the same day or board before changing
 * anything. Changes end in Show, which also records the second and the language revision that
 * OnFrame compares.
 */
#include "meta/DailyPanel.h"

#include <cstdio>

#include "meta/Menu.h"
#include "platform/services/GameServices.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace orbit {

namespace {
constexpr int kStandingRows = 100;
}  // namespace

std::string DailyPanel::Caption(const Language& lang, const DailyChallenge& challenge,
                                int64_t secondsLeft, const std::optional<DailyStanding>& standing) {
    // Time past the end is held at zero. For example, 18729 seconds reads 5:12:09, which is 5
    // hours (18000), 12 minutes (720) and 9 seconds.
    const long long s = secondsLeft < 0 ? 0 : secondsLeft;
    char left[48];
    std::snprintf(left, sizeof left, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    std::string caption =
        lang.Tr("<b>DAILY</b> %s", {challenge.date}) + "\n" + lang.Tr("%s left", {left}) + "\n";
    if (!standing)
        return caption + lang.Tr("no run yet");
    caption += lang.Tr("best %s", {FormatN0(static_cast<double>(standing->best))});
    // A rank of 0 means that none is known, and then the score stands alone.
    if (standing->rank > 0)
        caption += " \xC2\xB7 #" + std::to_string(standing->rank);
    return caption;
}

void DailyPanel::OnFirstFrame() {
    NewDay(DailyDate(WorldUnixSeconds(GetWorld())));
}

void DailyPanel::OnFrame() {
    const int64_t now = WorldUnixSeconds(GetWorld());
    // The caption changes once a second, and with the language.
    if (now == shown_ && GetWorld().System<Language>().Revision() == language_)
        return;
    // Catches midnight UTC while the menu stays open; NewDay replaces the challenge and the
    // standing before Show words them.
    if (const std::string today = DailyDate(now); today != challenge_.date)
        NewDay(today);
    Show(now);
}

void DailyPanel::Show(int64_t now) {
    shown_ = now;
    const Language& lang = GetWorld().System<Language>();
    language_ = lang.Revision();
    if (text)
        text->text = Caption(lang, challenge_, SecondsLeftInDay(now), standing_);
}

void DailyPanel::NewDay(const std::string& date) {
    World& w = GetWorld();
    GameServices* services = w.FindSystem<GameServices>();
    const bool served = services && services->HasServer();
    challenge_ = served ? KnownDaily(w.Store(), date, planets) : LocalDailyChallenge(date, planets);
    // Cleared before asking, so the previous day's best does not appear under the new date while
    // the answer is awaited.
    standing_.reset();
    LoadStanding();
    Show(WorldUnixSeconds(w));
    if (!served || !challenge_.local)
        return;
    const Ref<DailyPanel> self = Object().HandleTo(this);
    services->LoadDaily([self, date](std::optional<GameServices::ServedDaily> daily) {
        // The menu may be gone (the answer would then land in a run's saved game) or the day over.
        if (!self || !daily || daily->date != date || self->challenge_.date != date)
            return;
        // Planet indices start at 0, so with 5 planets an index of 5 is already refused, and the
        // local challenge stays in place.
        if (daily->planet >= self->planets) {
            self->GetWorld().GetLog().Warning("DailyPanel: the server's daily plays planet " +
                                              std::to_string(daily->planet) +
                                              ", which this build lacks; the local daily plays");
            return;
        }
        // The final false marks the challenge as the server's, so LoadStanding below asks the main
        // services and not the local boards.
        self->challenge_ = {daily->date, daily->seed, daily->planet, daily->board, false};
        StoreDaily(self->GetWorld().Store(), self->challenge_);
        self->standing_.reset();
        self->LoadStanding();
        self->Show(WorldUnixSeconds(self->GetWorld()));
    });
}

void DailyPanel::LoadStanding() {
    GameServices* services = GetWorld().FindSystem<GameServices>();
    if (!services)
        return;
    GameServices& boards = challenge_.local ? services->LocalBoards() : *services;
    const Ref<DailyPanel> self = Object().HandleTo(this);
    boards.LoadTopScores(challenge_.board, kStandingRows,
                         [self, board = challenge_.board](GameServices::BoardView view) {
                             if (!self || self->challenge_.board != board)
                                 return;
                             std::optional<DailyStanding> standing;
                             if (view.localScore)
                                 standing = DailyStanding{*view.localScore, view.localRank};
                             // Used only when the view carries no score for the player. The first
                             // row marked as the player's counts, and a row without a rank takes
                             // its position, so index 2 becomes rank 3.
                             for (size_t i = 0; i < view.rows.size() && !standing; ++i)
                                 if (view.rows[i].isLocalPlayer)
                                     standing = DailyStanding{view.rows[i].score,
                                                              view.rows[i].rank > 0
                                                                  ? view.rows[i].rank
                                                                  : static_cast<int>(i) + 1};
                             self->standing_ = standing;
                             self->Show(WorldUnixSeconds(self->GetWorld()));
                         });
}

void DailyPanel::Play() {
    if (menu)
        menu->StartDaily(challenge_);
}

}  // namespace orbit
