#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace orbit::server {

/// Token buckets by key (a device, an address): each holds up to `burst` tokens and gains
/// `perMinute` a minute; a request takes one.
class RateLimiter {
public:
    RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}
    /// Takes a token from `key`'s bucket at `now` (seconds); false when it is empty.
    bool Take(const std::string& key, double now);

private:
    struct Bucket {
        double tokens;
        double updated;
    };
    /// Drops the buckets that have filled up again, so that the map stays small.
    void Prune(double now);

    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace orbit::server
