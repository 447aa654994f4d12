/*
 * Chooses the ghost for the current daily run and advances it after each game frame. EndFrame
 * notices a change of board or choice and asks once; the ghost then comes from the kept file at
 * once, or from the server through callbacks that run when EndFrame polls the client. asked_,
 * askedDate_ and askedChoice_ record what was last asked for, and answers for another board are
 * dropped.
 */
#include "session/GhostRace.h"

#include "content/GhostChoice.h"
#include "meta/DailyChallenge.h"
#include "platform/loop/GameFrameClock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ServerApi.h"
#include "platform/services/OnlineGameServices.h"
#include "replay/Simulation.h"
#include "session/DailyBest.h"

namespace orbit {

// given_ tests the member, as the parameter has been moved from by then; ghost_ must therefore
// stay declared before given_.
GhostRace::GhostRace(World& world, std::unique_ptr<Ghost> given, std::string serverUrl,
                     OnlineGameServices* online, const DailyBest* kept, bool drawn)
    : world_(world),
      ghost_(std::move(given)),
      given_(ghost_ != nullptr),
      serverUrl_(std::move(serverUrl)),
      online_(online),
      kept_(kept),
      drawn_(drawn) {}

GhostRace::~GhostRace() = default;

void GhostRace::EndFrame() {
    if (!given_ && (!serverUrl_.empty() || kept_)) {
        if (http_)
            http_->Poll();
        // Read only: what the run plays and what the player chose.
        const RunChallenge* challenge = world_.FindSystem<RunChallenge>();
        const DailyChallenge* daily = challenge ? challenge->Active() : nullptr;
        const int choice = daily ? static_cast<int>(StoredGhostChoice(world_.Store()))
                                 : static_cast<int>(GhostChoice::Off);
        // Also reached when no daily run is active. Clearing the record makes the next daily run,
        // or turning the setting back on, ask afresh.
        if (choice == static_cast<int>(GhostChoice::Off)) {
            ghost_.reset();
            asked_.clear();
            askedChoice_ = -1;
        } else if (daily->board != asked_ || choice != askedChoice_) {
            ghost_.reset();
            // The record is set before asking, so a failed attempt is not repeated every frame,
            // and TakeKept can read the date from it.
            asked_ = daily->board;
            askedDate_ = daily->date;
            askedChoice_ = choice;
            AskForDaily(daily->board);
        }
    }
    if (ghost_)
        ghost_->AfterFrame(world_, GameFrameClock::kGameFrameTime);
}

void GhostRace::AskForDaily(const std::string& board) {
    const bool daysBest = static_cast<GhostChoice>(askedChoice_) == GhostChoice::DaysBest;
    // The player's own best kept here needs no download.
    if (!daysBest && TakeKept())
        return;
    if (serverUrl_.empty()) {
        // For the player's own best, TakeKept has already failed above, so it is tried here only
        // for the day's best.
        if (!(daysBest && TakeKept()))
            world_.GetLog().Info("ghost: no server and no run of yours kept for " + askedDate_ +
                                 " yet: no ghost");
        return;
    }
    if (!http_)
        http_ = HttpClient::Make();
    if (daysBest) {
        Download(board, 1);
        return;
    }
    const std::string device = online_ ? online_->LocalUserId() : "";
    if (device.empty()) {
        world_.GetLog().Info("ghost: not signed in with the server yet: no ghost of your own best");
        return;
    }
    // The player's own run takes two requests: the board tells the rank of this device's row, then
    // that rank's replay is downloaded.
    http_->Send(server::Board(serverUrl_, board, 1, device),
                [this, board, device](HttpResponse response) {
                    const auto view = server::ParseBoard(response, device);
                    if (!view || view->localRank < 1) {
                        world_.GetLog().Info("ghost: no run of yours on \"" + board + "\" yet");
                        return;
                    }
                    // The player may have moved to another day's board while the answer was on its
                    // way.
                    if (board == asked_)
                        Download(board, view->localRank);
                });
}

void GhostRace::Download(const std::string& board, int rank) {
    http_->Send(server::RunReplay(serverUrl_, board, rank), [this, board,
                                                             rank](HttpResponse response) {
        const auto bytes = server::ParseRunReplay(response);
        if (!bytes) {
            world_.GetLog().Info(
                "ghost: no replay of rank " + std::to_string(rank) + " on \"" + board + "\" (" +
                (response.status ? std::to_string(response.status) : response.error) + ")");
            // Only the day's best falls back to the kept run; a request for the player's own best
            // got this far because TakeKept had found nothing that could race.
            if (board == asked_ && static_cast<GhostChoice>(askedChoice_) == GhostChoice::DaysBest)
                TakeKept();
            return;
        }
        if (board == asked_)
            Take(*bytes, board);
    });
}

void GhostRace::Take(const std::vector<uint8_t>& bytes, const std::string& board) {
    std::string error;
    std::optional<Replay> replay = ParseReplay(bytes.data(), bytes.size(), error);
    if (replay)
        error = SimulationRefusal(*replay);
    // Open runs only on a replay that parsed and was not refused, so error still holds the first
    // reason when a step fails.
    if (replay && error.empty())
        ghost_ = Ghost::Open(std::move(*replay), drawn_, error);
    if (!ghost_)
        world_.GetLog().Warning("ghost: the ghost of \"" + board + "\" cannot race: " + error);
}

// False lets AskForDaily go on to the server, both when nothing is kept and when the kept run
// cannot be opened.
bool GhostRace::TakeKept() {
    std::optional<Replay> replay = kept_ ? kept_->Load(askedDate_) : std::nullopt;
    if (!replay)
        return false;
    std::string error;
    ghost_ = Ghost::Open(std::move(*replay), drawn_, error);
    if (!ghost_) {
        world_.GetLog().Warning("ghost: your best run of " + askedDate_ + " cannot race: " + error);
        return false;
    }
    world_.GetLog().Info("ghost: racing your own best run of " + askedDate_ +
                         ", kept on this machine");
    return true;
}

}  // namespace orbit
