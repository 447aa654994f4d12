#include "session/OnlineAnswers.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/services/OnlineGameServices.h"
#include "session/RunSummary.h"

namespace orbit {

namespace {

/// How long the end waits for the answers still to come: a server that has answered in this
/// session may be verifying a run, which it answers once it has played it, up to a request's own
/// limit; one that has answered nothing gets a short wait only.
constexpr auto kExitWait = std::chrono::seconds(HttpClient::kTimeoutSeconds);
constexpr auto kSilentExitWait = std::chrono::seconds(2);

}  // namespace

OnlineAnswers::OnlineAnswers(OnlineGameServices& online, bool wait)
    : online_(online), wait_(wait), signedIn_(online.IsAuthenticated()) {}

void OnlineAnswers::Finish() {
    if (!wait_)
        return;
    const auto start = std::chrono::steady_clock::now();
    for (online_.OnFrameEnd(); online_.Sending(); online_.OnFrameEnd()) {
        const OnlineGameServices::Counts& counts = online_.GetCounts();
        const bool answered =
            counts.accepted + counts.refused > 0 || (!signedIn_ && online_.IsAuthenticated());
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kExitWait || (!answered && waited >= kSilentExitWait))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void OnlineAnswers::Summarise(RunSummary& summary) const {
    const OnlineGameServices::Counts& counts = online_.GetCounts();
    summary.Add("submitted", std::to_string(counts.submitted));
    summary.Add("accepted", std::to_string(counts.accepted));
    summary.Add("refused", std::to_string(counts.refused));
    summary.Add("queued", std::to_string(online_.QueuedRuns()));
}

}  // namespace orbit
