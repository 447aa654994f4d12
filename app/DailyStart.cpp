/*
 * Settles which daily challenge a start plays, blocking while it waits. The sources are tried in
 * order: the local challenge when there is no online service, the one stored for today, the
 * server's answer, and the local one again as fallback. Only an accepted server answer is stored
 * here, so a later start can find it without a request.
 */
#include "app/DailyStart.h"

#include <chrono>
#include <memory>
#include <thread>

#include "platform/services/OnlineGameServices.h"

namespace orbit {

DailyChallenge StartDaily(World& world, OnlineGameServices* online, int planets) {
    const std::string today = DailyDate(WorldUnixSeconds(world));
    if (!online)
        return LocalDailyChallenge(today, planets);
    if (std::optional<DailyChallenge> kept = StoredDaily(world.Store(), today, planets))
        return *kept;
    // Shared with the request, which may answer after the wait is over.
    auto fetched = std::make_shared<std::optional<std::optional<GameServices::ServedDaily>>>();
    // The outer optional stays empty until an answer comes; the inner one is empty when the server
    // could not tell.
    online->FetchDaily(
        [fetched](std::optional<GameServices::ServedDaily> daily) { *fetched = std::move(daily); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kDailyFetchSeconds);
    while (!fetched->has_value() && std::chrono::steady_clock::now() < end) {
        // Pumps the online service by hand, so that its answer can arrive during this wait; the
        // short sleep keeps the loop from spinning.
        online->OnFrameEnd();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::optional<GameServices::ServedDaily>* daily =
        fetched->has_value() ? &**fetched : nullptr;
    // The server's day decides, should its clock and ours part around midnight.
    if (daily && *daily && (*daily)->planet < planets) {
        const DailyChallenge served{(*daily)->date, (*daily)->seed, (*daily)->planet,
                                    (*daily)->board, false};
        StoreDaily(world.Store(), served);
        return served;
    }
    world.GetLog().Warning(std::string("daily: ") +
                           (!daily    ? "the server did not tell today's challenge in time"
                            : !*daily ? "the server could not tell today's challenge"
                                      : "the server's challenge plays a planet this build lacks") +
                           "; playing the local daily of " + today +
                           ", whose runs stay on this machine's board and are not submitted");
    return LocalDailyChallenge(today, planets);
}

}  // namespace orbit
