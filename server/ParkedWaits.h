#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Storage.h"

namespace orbit::server {

/// Reads that wait for a run's verdict without holding a thread: the handler answering one parks
/// it here, the front holds its connection in the event loop, and the verdict (or the wait's end)
/// has the request answered again. Bounded per address and in all. Safe from any thread.
class ParkedWaits final : public VerdictListener {
public:
    using Clock = std::chrono::steady_clock;
    /// Parked at once: a browser's tabs behind one address, and a memory bound of some megabytes.
    static constexpr size_t kPerAddress = 64;
    static constexpr size_t kTotal = 4096;

    enum class Outcome {
        Parked,
        Ended,  ///< its wait is over, or nothing can hold it: it is answered now
        Full,   ///< as many wait as the address or the server may: refused
    };

    /// The request a worker answers now for the front: set around the handler on its thread.
    struct Ticket {
        ParkedWaits* waits = nullptr;
        uint64_t connection = 0;
        /// The end of the wait it had when it was parked before; else the longest time.
        Clock::time_point until = Clock::time_point::max();
        bool parked = false;  ///< the handler parked it: its answer is dropped
    };
    /// Makes `ticket` the one the handlers on this thread see while it lives.
    class Answering {
    public:
        explicit Answering(Ticket& ticket);
        ~Answering();
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;
    };

    /// From a handler: parks the request answered now until `runId`'s verdict or `until` (a
    /// request parked before keeps its first end), counted as `address`'s.
    static Outcome Park(const std::string& runId, const std::string& address,
                        Clock::time_point until);
    /// From a handler that parked its request, then found its verdict there after all.
    static void Unpark();
    /// Whether the request answered now on this thread is parked.
    static bool Parked();
    /// Whether it was parked before: its limits were counted then.
    static bool Resumed();

    /// `wake` is called, from any thread, when a parked connection's verdict came; empty: no one.
    void OnReady(std::function<void()> wake);
    /// The parked connections whose verdicts came since the last call; their places are free.
    std::vector<uint64_t> TakeReady();
    /// Frees `connection`'s place, if it has one: its wait ended, or it closed.
    void Release(uint64_t connection);

    std::vector<std::string> Waited() override;
    void Verdict(const std::string& runId) override;

private:
    struct Place {
        std::string run;
        std::string address;
    };
    void Free(std::unordered_map<uint64_t, Place>::iterator place);

    std::mutex mutex_;
    std::unordered_map<uint64_t, Place> places_;
    std::map<std::string, std::set<uint64_t>> byRun_;
    std::unordered_map<std::string, size_t> byAddress_;
    std::vector<uint64_t> ready_;
    std::function<void()> wake_;
};

}  // namespace orbit::server
