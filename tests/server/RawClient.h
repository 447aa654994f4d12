#pragma once

#include <string>
#include <string_view>

namespace orbit::test {

/// A connection of its own to a loopback server, for bytes a library client would not send, or
/// for many requests in flight at once without a thread each.
class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Send(std::string_view bytes);
    /// Reads until the server ends the connection; what came before.
    std::string ReadToEnd();
    /// Reads one whole answer: its head, and as much body as its Content-Length says.
    std::string ReadAnswer();
    /// Whether the last ReadToEnd saw the server end the connection (not the safety time-out).
    bool Ended() const { return ended_; }

private:
    int fd_;
    bool ended_ = false;
};

}  // namespace orbit::test
