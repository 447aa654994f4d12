/*
 * Answers three GET probes: /healthz without touching the storage, /readyz and /metrics by asking
 * it for its queue and durability at each request. The handlers hold a reference to the storage,
 * so it must outlive their use by the server.
 */
#include "server/Health.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "server/Metrics.h"
#include "server/Storage.h"

namespace orbit::server {

namespace {

constexpr const char* kJson = "application/json";
/// A run queued longer than this means the verifiers are not keeping up.
constexpr double kMaxQueueAgeSeconds = 60;

}  // namespace

void InstallHealth(httplib::Server& server, Storage& storage) {
    server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status":"ok"})", kJson);
    });
    server.Get("/readyz", [&storage](const httplib::Request&, httplib::Response& res) {
        nlohmann::json body;
        bool ready = true;
        try {
            const QueueState queue = storage.Queue();
            body["storage"] = "ok";
            body["queued"] = queue.runs;
            body["oldest_queued_s"] = queue.oldestSeconds;
            // Exactly 60 seconds is still ready; 61 makes the answer 503 although the storage
            // itself is reported as "ok".
            if (queue.oldestSeconds > kMaxQueueAgeSeconds) {
                ready = false;
                body["verifiers"] = "behind";
            }
        } catch (const StorageError& e) {
            ready = false;
            body["storage"] = e.what();
        }
        // Durability is reported but leaves ready as it is, so a storage that is not durable can
        // still answer 200.
        const Durability durability = storage.Durable();
        body["durable"] = durability.durable;
        if (!durability.warning.empty())
            body["warning"] = durability.warning;
        body["ready"] = ready;
        res.status = ready ? 200 : 503;
        res.set_content(body.dump(), kJson);
    });
    server.Get("/metrics", [&storage](const httplib::Request&, httplib::Response& res) {
        std::optional<QueueState> queue;
        try {
            queue = storage.Queue();
        } catch (const StorageError&) {
            // Left out: the failure is counted among the storage errors.
        }
        // A null queue stands for figures that could not be had, so the other metrics still go out
        // while the queue cannot be read.
        res.set_content(Metrics::Get().Text(queue ? &*queue : nullptr, storage.Durable()),
                        "text/plain; version=0.0.4");
    });
}

}  // namespace orbit::server
