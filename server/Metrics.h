#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/Reason.h"
#include "server/Storage.h"

namespace orbit::server {

/// The process's counters, written out in the Prometheus text format. Safe from any thread.
class Metrics {
public:
    /// The process's one set.
    static Metrics& Get();

    void Request(std::string_view route, std::string_view method, int status, double seconds);
    void Verified(Reason verdict, double seconds);
    void StorageFailed() { storageErrors_.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
    /// Reads of a run's state parked until its verdict, `change` more or fewer.
    void WaitsParked(long long change) { parked_.fetch_add(change, std::memory_order_relaxed); }

    /// Every metric, with `queue` (when the storage answered) and `durability` as gauges.
    std::string Text(const QueueState* queue, const Durability& durability) const;

private:
    struct Histogram {
        explicit Histogram(const std::vector<double>& bounds) : counts(bounds.size()) {}
        std::vector<long long> counts;  ///< of observations up to each bound, not cumulated
        long long count = 0;
        double sum = 0;
        void Observe(const std::vector<double>& bounds, double value);
    };

    mutable std::mutex mutex_;
    /// By route, method and status.
    std::map<std::tuple<std::string, std::string, int>, long long> requests_;
    std::map<std::string, Histogram> requestSeconds_;  ///< by route
    std::map<std::string, long long> verifications_;   ///< by verdict
    std::map<std::string, Histogram> verifySeconds_;   ///< by verdict
    std::atomic<long long> storageErrors_ = 0;
    std::atomic<long long> connections_ = 0;
    std::atomic<long long> parked_ = 0;
};

}  // namespace orbit::server
