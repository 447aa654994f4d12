#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <map>
#include <thread>

#include "content/CatalogueTemplates.h"
#include "server/Api.h"
#include "server/Cors.h"
#include "server/CountedTaskQueue.h"
#include "server/DailySecret.h"
#include "server/Health.h"
#include "server/Log.h"
#include "server/RequestLog.h"
#include "server/RunCheck.h"
#include "server/SecretFile.h"
#include "server/ServerOptions.h"
#include "server/WebVerifier.h"

using namespace orbit::server;

namespace {

constexpr const char* kModule = "server";
constexpr size_t kThreads = 256;
constexpr size_t kRequestsPerConnection = 1000;
/// How long a stopping server still waits for the verdicts its requests in flight wait for: with
/// the library's five seconds of an idle kept-alive connection and the run the verifier holds,
/// well within the ten seconds a service manager gives.
constexpr auto kDrainTime = std::chrono::seconds(5);

std::unique_ptr<httplib::Server> MakeHttpServer(const ServerOptions& o) {
    if (o.tlsCert.empty())
        return std::make_unique<httplib::Server>();
    auto server = std::make_unique<httplib::SSLServer>(o.tlsCert.c_str(), o.tlsKey.c_str());
    if (!server->is_valid())
        return nullptr;
    return server;
}

/// Binds and listens. The library's queue of connections not yet taken holds 5: a few dozen
/// clients connecting at once would overflow it, so the socket listens again with a longer one.
/// An answer goes out as two writes, its head and its body: without TCP_NODELAY, which accepted
/// sockets inherit, a kept-alive connection's body waits for the client's delayed ack, 40 ms.
bool Listen(httplib::Server& http, const std::string& host, int port) {
    http.set_tcp_nodelay(true);
    int socket = -1;
    http.set_socket_options([&socket](int s) {
        httplib::default_socket_options(s);
        socket = s;
    });
    return http.bind_to_port(host.c_str(), port) && ::listen(socket, SOMAXCONN) == 0;
}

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

std::string ConsumerName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + "-" + std::to_string(getpid());
}

}  // namespace

int main(int argc, char** argv) {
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
    if (!options->logFile.empty() && !OpenLogFile(options->logFile, error)) {
        std::cerr << "orbit-rush-server: " << error << "\n";
        return 2;
    }
    StorageTarget target{options->db, options->redis, "", options->allowVolatileRedis};
    if (!options->redisPasswordFile.empty()) {
        const auto password =
            ReadSecretFile("--redis-password-file", options->redisPasswordFile, error);
        if (!password) {
            LogError(kModule, error);
            return 2;
        }
        target.redisPassword = *password;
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
    std::optional<WebVerifier> web;
    if (!options->webVerifier.empty()) {
        web = WebVerifier::Open(options->node, options->webVerifier, error);
        if (!web) {
            LogLine(kModule, error);
            return 2;
        }
        LogLine(kModule,
                "verifying the browser build " + web->Build() + " with " + options->webVerifier);
    }
    std::unique_ptr<Storage> storage;
    try {
        storage = OpenStorage(target);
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
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::atomic<bool> stop = false;
    std::thread verifier;
    if (options->role != Role::Api)
        verifier = std::thread(
            [&] { RunVerifier(*storage, ConsumerName(), stop, web ? &*web : nullptr); });
    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    const ServerClock clock(options->clockOffset);
    if (options->clockOffset != 0)
        LogLine(kModule,
                "the clock runs " + std::to_string(options->clockOffset) + " s off the system's");
    DailySecret dailySecret(*storage, std::move(fileSecret));
    const auto planets =
        static_cast<int>(orbit::CatalogueTemplates::Get().catalogue.planets.size());
    Api api(*storage, options->limits, clock, dailySecret, planets, web ? &*web : nullptr);
    api.TrustProxies(TrustedProxies(options->trustedProxies));
    if (options->role != Role::Verifier) {
        http = MakeHttpServer(*options);
        const std::string where = options->host + ":" + std::to_string(options->port);
        error.clear();
        if (!http) {
            error = "cannot use the TLS certificate and key given";
        } else {
            api.Install(*http);
            InstallHealth(*http, *storage);
            LogRequests(*http,
                        [&api](const httplib::Request& req) { return api.ClientAddress(req); });
            AllowOrigins(*http, options->corsOrigins);
            if (!Listen(*http, options->host, options->port))
                error = "cannot listen on " + where;
        }
        if (!error.empty()) {
            LogLine(kModule, error);
            stop = true;
            if (verifier.joinable())
                verifier.join();
            return 2;
        }
        // Each kept-alive connection holds a thread: enough of them for many clients at once,
        // each kept for many requests rather than the library's five.
        http->new_task_queue = [] { return new CountedTaskQueue(kThreads); };
        http->set_keep_alive_max_count(kRequestsPerConnection);
        LogLine(kModule, "listening on " + where);
        listener = std::thread([&] { http->listen_after_bind(); });
    }
    int signal = 0;
    while (sigwait(&signals, &signal) == 0 && signal == SIGHUP) {
        ReopenLogFile();
        LogLine(kModule, "the log file opened again");
    }
    // New connections are refused at once; the requests in flight are answered, the verifier
    // still verifying for them, then it stops after the run it holds: the rest stay queued.
    LogLine(kModule, "stopping");
    api.StopWaiting(std::chrono::steady_clock::now() + kDrainTime);
    if (http)
        http->stop();
    if (listener.joinable())
        listener.join();
    stop = true;
    if (verifier.joinable())
        verifier.join();
    LogLine(kModule, "stopped");
    return 0;
}
