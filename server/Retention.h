#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/ServerClock.h"
#include "server/Storage.h"

namespace orbit::server {

/// Drops, as the process starts and then once a day, the replays nothing shows any longer
/// (`Storage::DropReplays`): those of refused runs, and those of accepted runs older than `days`
/// days that are on no board. Several processes sharing a storage may each do it.
class Retention {
public:
    Retention(Storage& storage, const ServerClock& clock, int days);
    /// Stops; a drop under way ends first.
    ~Retention();
    Retention(const Retention&) = delete;
    Retention& operator=(const Retention&) = delete;

private:
    void Run();

    Storage& storage_;
    const ServerClock& clock_;
    int days_;
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace orbit::server
