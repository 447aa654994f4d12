/*
 * Starts the server, runs it until a signal and stops it in order. Everything that can be refused
 * at the start (options, log file, secret, catalogue, web verifier, storage) is tried before a
 * thread is started here, and a failure ends the process with 2. The role then decides whether a
 * verifier thread, an HTTP front with its listener thread, or both are run over the one storage.
 * The main thread itself only waits for signals. Objects lent to the threads and to each other are
 * locals here, so the order they are declared in is the order they depend on.
 */
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <map>
#include <thread>

#include "content/CatalogueTemplates.h"
#include "server/Admin.h"
#include "server/Api.h"
#include "server/Cors.h"
#include "server/DailySecret.h"
#include "server/Health.h"
#include "server/HttpFront.h"
#include "server/Log.h"
#include "server/RequestLog.h"
#include "server/Retention.h"
#include "server/Routes.h"
#include "server/RunCheck.h"
#include "server/ServerOptions.h"
#include "server/WebVerifier.h"

using namespace orbit::server;

namespace {

constexpr const char* kModule = "server";

// Split at the first '=', so a value may hold more of them: "A=b=c" gives "b=c" for "A". Where a
// name occurs twice, the first entry is kept.
std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> variables;
    for (char** v = environ; *v; ++v) {
        const std::string_view entry(*v);
        const size_t equals = entry.find('=');
        if (equals != std::string_view::npos)
            variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return variables;
}

// Host and process id together, such as "host-4242", tell apart verifiers that share a storage.
// The buffer starts zeroed and its last byte is never offered, so the name is terminated even when
// cut short.
std::string ConsumerName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + "-" + std::to_string(getpid());
}

}  // namespace

int main(int argc, char** argv) {
    // Looked for before the options are parsed, as the admin commands have arguments of their own.
    if (argc > 1 && std::string_view(argv[1]) == "admin")
        return RunAdmin({argv + 2, argv + argc}, Environment(), std::cout, std::cerr);
    std::string error;
    const auto options = ParseServerOptions({argv + 1, argv + argc}, Environment(), error);
    if (!options) {
        std::cerr << "orbit-rush-server: " << error << "\n" << ServerUsage();
        return 2;
    }
    if (options->help) {
        std::cout << ServerUsage();
        return 0;
    }
    // Opened before the steps below, which report their failures through the log; the ones above
    // write to the error output.
    if (!options->logFile.empty() && !OpenLogFile(options->logFile, error)) {
        std::cerr << "orbit-rush-server: " << error << "\n";
        return 2;
    }
    const std::optional<StorageTarget> target = StorageTargetOf(*options, error);
    if (!target) {
        LogError(kModule, error);
        return 2;
    }
    std::string fileSecret;
    if (!options->dailySecretFile.empty()) {
        const auto secret = ReadDailySecretFile(options->dailySecretFile, error);
        if (!secret) {
            LogLine(kModule, error);
            return 2;
        }
        fileSecret = *secret;
    }
    if (!orbit::CatalogueTemplates::Load(error)) {
        LogLine(kModule, error);
        return 2;
    }
    // Stays empty when no module is given; the verifier and the API then get a null pointer. Both
    // are lent this object, so it must outlive them.
    std::optional<WebVerifier> web;
    if (!options->webVerifier.empty()) {
        web = WebVerifier::Open(options->node, options->webVerifier, error);
        if (!web) {
            LogLine(kModule, error);
            return 2;
        }
        LogLine(kModule, "verifying the browser build " + web->Build() + " (simulation " +
                             web->Simulation() + ") with " + options->webVerifier);
    }
    // Outlives the storage, which tells it of verdicts.
    ParkedWaits waits;
    std::unique_ptr<Storage> storage;
    try {
        storage = OpenStorage(*target);
    } catch (const StorageError& e) {
        LogError(kModule, std::string("cannot open the storage: ") + e.what());
        return 2;
    }
    // The signals are taken by the main thread alone, which stops the others.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // A client gone while its answer is written is an error of that write, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    // sigwait needs the signals blocked, and threads inherit the mask of the one that starts them,
    // so this comes before the threads below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Shared by reference with the verifier thread, which is therefore joined on every way out
    // from here.
    std::atomic<bool> stop = false;
    std::thread verifier;
    if (options->role != Role::Api)
        verifier = std::thread(
            [&] { RunVerifier(*storage, ConsumerName(), stop, web ? &*web : nullptr); });
    Routes routes;
    std::unique_ptr<HttpFront> front;
    std::thread listener;
    const ServerClock clock(options->clockOffset);
    if (options->clockOffset != 0)
        LogLine(kModule,
                "the clock runs " + std::to_string(options->clockOffset) + " s off the system's");
    // Declared after the storage and the clock it is given, so it is destroyed before them.
    const Retention retention(*storage, clock, options->keepReplaysDays);
    DailySecret dailySecret(*storage, std::move(fileSecret));
    const auto planets =
        static_cast<int>(orbit::CatalogueTemplates::Get().catalogue.planets.size());
    Api api(*storage, options->limits, clock, dailySecret, planets, web ? &*web : nullptr);
    api.TrustProxies(TrustedProxies(options->trustedProxies));
    if (options->role != Role::Verifier) {
        // Set before the front takes its first request, so the listener is in place by the time a
        // request can wait for a verdict.
        storage->ListenForVerdicts(&waits);
        api.Install(routes);
        InstallHealth(routes, *storage);
        LogRequests(routes, [&api](const httplib::Request& req) { return api.ClientAddress(req); });
        AllowOrigins(routes, options->corsOrigins);
        // What the answers' Keep-Alive header tells; the front keeps to it.
        routes.set_keep_alive_timeout(
            std::max<time_t>(1, static_cast<time_t>(options->idleTimeout)));
        routes.set_keep_alive_max_count(kRequestsPerConnection);
        front = std::make_unique<HttpFront>(
            routes, waits,
            FrontOptions{options->host, options->port, options->tlsCert, options->tlsKey,
                         options->requestDeadline, options->idleTimeout,
                         options->maxConnectionsPerAddress, options->limits.maxBody});
        if (!front->Listen(error)) {
            LogError(kModule, error);
            // The verifier may already be running, and destroying a thread that is still joinable
            // would terminate the process. The listener thread has not been started yet.
            stop = true;
            if (verifier.joinable())
                verifier.join();
            return 2;
        }
        LogLine(kModule, "listening on " + options->host + ":" + std::to_string(options->port));
        listener = std::thread([&] { front->Run(); });
    }
    int signal = 0;
    // SIGHUP opens the log file again, as after a rotation, and goes on waiting; SIGINT, SIGTERM
    // or a failed wait ends the loop.
    while (sigwait(&signals, &signal) == 0 && signal == SIGHUP) {
        ReopenLogFile();
        LogLine(kModule, "the log file opened again");
    }
    // New connections are refused at once; the requests in flight are answered, the parked ones
    // within a few seconds, the verifier still verifying for them; then it stops after the run
    // it holds: the rest stay queued.
    LogLine(kModule, "stopping");
    // A process that only verifies has neither a front nor a listener, hence the tests.
    if (front)
        front->Stop();
    if (listener.joinable())
        listener.join();
    stop = true;
    if (verifier.joinable())
        verifier.join();
    LogLine(kModule, "stopped");
    return 0;
}
