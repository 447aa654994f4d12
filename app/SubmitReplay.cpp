/*
 * Sends one replay file to the server as a blocking call: it reads the file, signs in, submits
 * once that succeeded and prints the answer. The service replies through callbacks that fill local
 * optionals, which a loop polls while stepping the world. The result is 2 for an unreadable file,
 * 1 for a run not accepted.
 */
#include "app/SubmitReplay.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <thread>

#include "platform/services/OnlineGameServices.h"
#include "session/RunSummary.h"

namespace orbit {

namespace {

/// Steps `world` until `done` holds or the time is up; false when it is up.
bool WaitFor(World& world, const std::function<bool()>& done) {
    // Each wait has its own limit, so signing in and submitting can together take twice this long.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(HttpClient::kTimeoutSeconds + 5);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        world.Frame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

int SubmitReplay(World& world, OnlineGameServices& services, long long claim,
                 const std::string& path, std::ostream& out, std::ostream& err) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's flags alone, so a failed
    // opening still shows here.
    if (!file.good() && !file.eof()) {
        err << "orbit-rush: cannot read \"" << path << "\"\n";
        return 2;
    }
    std::optional<bool> signedIn;
    services.Authenticate([&](bool ok) { signedIn = ok; });
    std::optional<server::SubmitAnswer> answer;
    if (WaitFor(world, [&] { return signedIn.has_value(); }) && *signedIn) {
        services.SubmitNow(claim, std::move(bytes),
                           [&](const server::SubmitAnswer& a) { answer = a; });
        WaitFor(world, [&] { return answer.has_value(); });
    }
    if (!answer) {
        // A refused sign-in and a timeout both end here.
        answer.emplace();
        answer->reason = "unreachable";
    }
    const bool accepted = answer->verdict == server::Verdict::Accepted;
    out << "{\"accepted\":" << (accepted ? "true" : "false")
        << ",\"reason\":" << JsonString(answer->reason) << ",\"rank\":" << answer->rank
        << ",\"claim\":" << claim << "}\n";
    return accepted ? 0 : 1;
}

}  // namespace orbit
