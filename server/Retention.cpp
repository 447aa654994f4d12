/*
 * Runs a background thread that has the storage drop old replays at once and then every 24 hours.
 * The constructor starts the thread; the destructor sets a flag under the mutex, wakes the thread
 * and joins it.
 */
#include "server/Retention.h"

#include <chrono>
#include <string>

#include "server/Log.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "retention";
// A long long, so days_ * kDaySeconds is worked out in 64 bits: 36500 days are 3153600000 seconds,
// more than a 32-bit int holds.
constexpr long long kDaySeconds = 24 * 60 * 60;

}  // namespace

// Run uses the mutex, the condition variable and the flag as soon as the thread starts, so thread_
// must stay the last member declared.
Retention::Retention(Storage& storage, const ServerClock& clock, int days)
    : storage_(storage), clock_(clock), days_(days), thread_([this] { Run(); }) {}

Retention::~Retention() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopping_.notify_all();
    }
    thread_.join();
}

void Retention::Run() {
    std::unique_lock lock(mutex_);
    do {
        // The mutex is free during the drop, so the destructor can set stop_ meanwhile; wait_for
        // then sees it without sleeping.
        lock.unlock();
        try {
            const long long dropped = storage_.DropReplays(clock_.Now() - days_ * kDaySeconds);
            LogLine(kModule, "dropped " + std::to_string(dropped) +
                                 " replays no board shows (refused, or older than " +
                                 std::to_string(days_) + " days)");
        } catch (const StorageError&) {
            // Logged where it failed; tried again the next day.
        }
        lock.lock();
    } while (!stopping_.wait_for(lock, std::chrono::hours(24), [this] { return stop_; }));
}

}  // namespace orbit::server
