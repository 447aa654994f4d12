/*
 * Turns a leaderboard row picked in the world into a replay that can be simulated. Next polls the
 * client, takes the pending WatchRequest and sends the download; the answer's callback fills
 * ready_, which a call to Next then hands out. One download runs at a time, tracked by fetching_.
 */
#include "session/BoardWatch.h"

#include "platform/loop/World.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ServerApi.h"
#include "platform/services/OnlineGameServices.h"
#include "replay/Simulation.h"
#include "services/LeaderboardScreen.h"

namespace orbit {

BoardWatch::BoardWatch(std::string serverUrl)
    : serverUrl_(std::move(serverUrl)), http_(HttpClient::Make()) {}

BoardWatch::~BoardWatch() = default;

std::optional<Replay> BoardWatch::Next(World& world) {
    http_->Poll();
    WatchRequest* request = world.FindSystem<WatchRequest>();
    // A request made during a download keeps its rank in the world and is taken once fetching_ is
    // false again.
    if (request && request->rank > 0 && !fetching_) {
        const std::string board = OnlineGameServices::ServerBoard(request->board);
        const int rank = request->rank;
        // Zero marks the request as taken; otherwise the same row would be fetched again after the
        // answer.
        request->rank = 0;
        fetching_ = true;
        Log& log = world.GetLog();
        http_->Send(server::RunReplay(serverUrl_, board, rank), [this, &log, board,
                                                                 rank](HttpResponse response) {
            fetching_ = false;
            const std::string run = "rank " + std::to_string(rank) + " of \"" + board + "\"";
            const auto bytes = server::ParseRunReplay(response);
            if (!bytes) {
                log.Warning("watch: the server has no replay of " + run + " (" +
                            (response.status ? std::to_string(response.status) : response.error) +
                            ")");
                return;
            }
            std::string error;
            ready_ = ParseReplay(bytes->data(), bytes->size(), error);
            if (ready_)
                error = SimulationRefusal(*ready_);
            if (!error.empty()) {
                log.Warning("watch: the run of " + run + " cannot be played: " + error);
                ready_.reset();
            }
        });
    }
    // The exchange empties ready_, so each replay is given out once; a plain move would leave the
    // optional engaged.
    return std::exchange(ready_, std::nullopt);
}

}  // namespace orbit
