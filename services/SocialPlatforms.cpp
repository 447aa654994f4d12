/*
 * Connects the game to the game services: signs in on the first frame, takes over the local user's
 * score from the leaderboard, reports run scores and opens the board. Without the services,
 * reports and board requests do nothing. Callbacks hold a handle to the component rather than a
 * bare pointer, because a reply may arrive after its scene has gone.
 */
#include "services/SocialPlatforms.h"

#include "meta/DailyChallenge.h"
#include "platform/services/GameServices.h"
#include "platform/services/Leaderboard.h"
#include "services/HighScore.h"

namespace orbit {

// One handle per world, set on the component's first frame and empty before that.
Ref<SocialPlatforms>& SocialPlatforms::instance(World& world) {
    return world.State<Ref<SocialPlatforms>>();
}

void SocialPlatforms::OnFirstFrame() {
    World& w = GetWorld();
    instance(w) = Object().HandleTo(this);
    GameServices* services = w.FindSystem<GameServices>();
    if (!services) {
        w.GetLog().Warning("SocialPlatforms: no game services; sign-in and scores are off");
        return;
    }
    Ref<SocialPlatforms> self = instance(w);
    services->Authenticate([self, services](bool success) {
        // Checked before any use of the component; a reply that comes too late is dropped.
        if (!self)
            return;
        Log& log = self->GetWorld().GetLog();
        // Every scene load signs in again: the terminal would repeat these after every crash.
        if (!success) {
            log.Info("Authentication failed", LogEcho::FileOnly);
            return;
        }
        log.Info("Authentication successful", LogEcho::FileOnly);
        log.Info("Username: " + services->LocalUserName() +
                     "\nUser ID: " + services->LocalUserId() +
                     "\nIsUnderage: " + (services->IsUnderage() ? "True" : "False"),
                 LogEcho::FileOnly);
    });
    // This does not wait for the sign-in callback; it uses whatever score the board has at this
    // moment.
    auto board = services->CreateLeaderboard();
    board->SetId(leaderboard_id);
    // No score, or a score of 0, leaves the high score untouched.
    if (const auto& score = board->LocalUserScore(); score && *score != 0)
        HighScore::Set(w, static_cast<float>(*score));
}

void SocialPlatforms::ReportScore(long long score) {
    World& w = GetWorld();
    GameServices* services = w.FindSystem<GameServices>();
    if (!services)
        return;
    Ref<SocialPlatforms> self = Object().HandleTo(this);
    services->ReportScore(score, leaderboard_id, [self](bool success) {
        if (self)
            self->GetWorld().GetLog().Info(success ? "Reported score successfully"
                                                   : "Failed to report score");
    });
    // A server's daily reaches its board with the run's replay; the local daily's stays here.
    if (const DailyChallenge* daily = ActiveDaily(w); daily && daily->local)
        services->LocalBoards().ReportScore(score, daily->board, nullptr);  // failures are logged
}

void SocialPlatforms::OpenLeaderboard() {
    if (GameServices* services = GetWorld().FindSystem<GameServices>())
        services->ShowLeaderboardUI(leaderboard_id);
}

}  // namespace orbit
