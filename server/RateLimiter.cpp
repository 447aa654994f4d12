#include "server/RateLimiter.h"

#include <algorithm>

namespace orbit::server {

namespace {
constexpr size_t kPruneAt = 100'000;
}  // namespace

// A new key starts with a full bucket. The refill comes before the check, and `updated` moves even
// on refusal, so that no span of time is credited twice.
bool RateLimiter::Take(const std::string& key, double now) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kPruneAt)
        Prune(now);
    auto [it, added] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    b.tokens = std::min(burst_, b.tokens + (now - b.updated) * perSecond_);
    b.updated = now;
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

void RateLimiter::Prune(double now) {
    // Dropping a full bucket changes nothing for its key, which would start full again.
    std::erase_if(buckets_, [&](const auto& entry) {
        return entry.second.tokens + (now - entry.second.updated) * perSecond_ >= burst_;
    });
}

}  // namespace orbit::server
