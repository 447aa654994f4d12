#pragma once

namespace orbit::server {

/// The server's clock: the system's, shifted by `--clock-offset`, so that a test or a drill can
/// stand at any moment of any day. Signatures, days and the grace hour all read it.
class ServerClock {
public:
    explicit ServerClock(long long offsetSeconds) : offset_(offsetSeconds) {}
    /// Unix seconds.
    long long Now() const;

private:
    long long offset_;
};

}  // namespace orbit::server
