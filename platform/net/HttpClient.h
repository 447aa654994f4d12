#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbit {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct HttpResponse {
    /// The HTTP status; 0 when no answer came (no connection, a timeout, an answer too large).
    int status = 0;
    std::string body;
    /// The answer's "Date" header, empty when it had none.
    std::string date;
    /// Why no answer came, for the log.
    std::string error;
};

/// Sends HTTP requests without ever making the caller wait: the desktop's works on a worker
/// thread (libcurl), the browser's through its fetch. Answers come through `Poll`, on the thread
/// that calls it, in the order they arrive.
class HttpClient {
public:
    using Done = std::function<void(HttpResponse)>;

    /// An answer's body above this is refused (status 0).
    static constexpr size_t kMaxResponseBytes = 1u << 20;
    /// No request takes longer than this, in seconds, connecting included.
    static constexpr long kTimeoutSeconds = 30;

    /// The platform's client: libcurl on the desktop, fetch in the browser.
    static std::unique_ptr<HttpClient> Make();

    virtual ~HttpClient() = default;
    /// Queues `request`; `done` is called from a later `Poll`.
    virtual void Send(HttpRequest request, Done done) = 0;
    /// Delivers the answers that have come.
    virtual void Poll() = 0;
};

}  // namespace orbit
