#include "server/RequestLog.h"

#include <httplib.h>

#include <array>
#include <chrono>

#include "server/Crypto.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/ParkedWaits.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "access";
/// A path is logged up to this long: it is the client's to choose.
constexpr size_t kLoggedPath = 200;

/// When the request the thread answers was read; zero when none is under way.
thread_local std::chrono::steady_clock::time_point started{};

std::vector<std::string_view> Segments(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t from = 1;
    while (from <= path.size()) {
        const size_t to = std::min(path.find('/', from), path.size());
        parts.push_back(path.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

}  // namespace

std::string RouteOf(std::string_view path) {
    // "*" stands for one segment of any content.
    static constexpr std::array<std::string_view, 10> kRoutes{
        "/v1/devices",
        "/v1/devices/name",
        "/v1/runs",
        "/v1/runs/{id}",
        "/v1/daily",
        "/v1/boards/{board}",
        "/v1/boards/{board}/runs/{rank}/replay",
        "/healthz",
        "/readyz",
        "/metrics"};
    if (path.empty() || path[0] != '/')
        return "other";
    const std::vector<std::string_view> parts = Segments(path);
    for (const std::string_view route : kRoutes) {
        const std::vector<std::string_view> pattern = Segments(route);
        bool same = pattern.size() == parts.size();
        for (size_t i = 0; same && i < parts.size(); ++i)
            same = pattern[i].starts_with('{') ? !parts[i].empty() : pattern[i] == parts[i];
        if (same)
            return std::string(route);
    }
    return "other";
}

void LogRequests(httplib::Server& server, ClientAddressOf client) {
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
        started = std::chrono::steady_clock::now();
        const std::string id = RandomHex(8);
        SetLogRequest(id);
        res.set_header("X-Request-Id", id);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([client = std::move(client)](const httplib::Request& req,
                                                   const httplib::Response& res) {
        // An answer the server made before routing (a body over the limit) has no start.
        const double seconds =
            started == std::chrono::steady_clock::time_point{}
                ? 0
                : std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // A parked request is logged once it is answered.
        if (!ParkedWaits::Parked()) {
            Metrics::Get().Request(RouteOf(req.path), req.method, res.status, seconds);
            LogLine(kModule,
                    client(req) + " " + req.method + " " + req.path.substr(0, kLoggedPath) + " " +
                        std::to_string(res.status) + " " + std::to_string(res.body.size()) + " " +
                        std::to_string(static_cast<long long>(seconds * 1e6)) + "us");
        }
        started = {};
        SetLogRequest("");
    });
}

}  // namespace orbit::server
