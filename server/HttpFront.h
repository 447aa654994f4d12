#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ParkedWaits.h"
#include "server/Reason.h"
#include "server/Routes.h"

struct ssl_ctx_st;

namespace orbit::server {

/// A connection ends after this many requests.
inline constexpr size_t kRequestsPerConnection = 1000;
/// The longest a parked request still waits once the server is stopping.
inline constexpr std::chrono::seconds kParkedOnStop{5};

/// How the front takes connections.
struct FrontOptions {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string tlsCert;  ///< with `tlsKey`: HTTPS only
    std::string tlsKey;
    /// Seconds a request has from its first byte (a new connection: from its start) until it is
    /// read whole, and an answer until it is taken whole.
    double requestDeadline = 10;
    /// Seconds a kept-alive connection may wait for its next request.
    double idleTimeout = 5;
    int maxConnectionsPerAddress = 256;
    size_t maxBody = 4 << 20;
};

/// Takes the connections on one thread, all sockets non-blocking (TLS too): reads each request
/// whole within its bounds and deadline, hands it to a fixed pool of workers that run `routes`,
/// and writes the answer back as the client takes it. A slow or idle client costs a socket and
/// its buffers, never a worker; so does a request a handler parks in `waits`, answered again
/// once its verdict comes or its wait ends.
class HttpFront {
public:
    HttpFront(Routes& routes, ParkedWaits& waits, const FrontOptions& options);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    /// Loads the certificate and key, binds and listens; false and `error` when it cannot.
    bool Listen(std::string& error);
    /// Serves until `Stop`, then takes no new connection or request and returns once the
    /// requests in hand are answered: a parked one within `kParkedOnStop`.
    void Run();
    /// From any thread.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    struct Done {
        uint64_t id;
        Routes::Answer answer;
        ParkedWaits::Ticket ticket;
        std::string request;  ///< kept while it is parked
    };

    void Accept();
    void Drain();
    void OnEvent(Connection& c, uint32_t events);
    /// Each returns false when it closed `c`.
    bool ReadSome(Connection& c);
    bool WriteSome(Connection& c);
    bool Take(Connection& c, std::string_view bytes);
    void Dispatch(Connection& c);
    /// Has a worker answer `request` for `c`, which may park it until `until`.
    void Hand(Connection& c, std::string request, std::chrono::steady_clock::time_point until);
    /// Answers a parked request again: its verdict came, or its wait ended.
    void Unpark(Connection& c);
    void Refuse(Connection& c, Reason reason);
    bool Answered(Connection& c);
    /// Ends `c` after its last answer; at once when `readWhole` and nothing more came.
    bool Linger(Connection& c, bool readWhole);
    void Close(Connection& c);
    void SetDeadline(Connection& c, double seconds);
    void SetDeadlineAt(Connection& c, Clock::time_point at);
    void Watch(Connection& c);
    void TakeDone();
    void PauseAccepting();
    int WaitMs() const;

    Routes& routes_;
    ParkedWaits& waits_;
    FrontOptions options_;
    ssl_ctx_st* tls_ = nullptr;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    std::atomic<bool> stop_ = false;
    uint64_t nextId_ = 3;  ///< below: the listener and the wake-up
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, int> perAddress_;
    std::set<std::pair<Clock::time_point, uint64_t>> deadlines_;
    Clock::time_point acceptAgain_{};  ///< while out of descriptors, accepting waits until then
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::mutex doneMutex_;
    std::vector<Done> done_;
};

}  // namespace orbit::server
