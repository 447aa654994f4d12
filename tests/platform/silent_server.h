#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orbit::test {

/// A server on a free port of 127.0.0.1 that takes every connection, reads what comes and never
/// answers; it holds the connections open until it is destroyed.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    /// Connections taken so far.
    int Connections() const { return connections_; }
    /// Connections whose other end has closed them.
    int Closed() const { return closed_; }

private:
    void Serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<int> closed_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace orbit::test
