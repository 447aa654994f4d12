/*
 * Keeps the places of requests that wait for a run's verdict, so that no worker thread is held
 * meanwhile. A handler reaches its request's ticket through a thread-local pointer set by
 * Answering, and Park books a place under the connection's id. Verdict moves a run's connections
 * to the ready list and calls the wake function; TakeReady hands that list over, and Release gives
 * up a place whose wait ended otherwise. The maps by connection, run and address must change
 * together under the mutex.
 */
#include "server/ParkedWaits.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "server/Metrics.h"

namespace orbit::server {

namespace {

thread_local ParkedWaits::Ticket* current = nullptr;

}  // namespace

ParkedWaits::Answering::Answering(Ticket& ticket) {
    current = &ticket;
}

ParkedWaits::Answering::~Answering() {
    current = nullptr;
}

ParkedWaits::Outcome ParkedWaits::Park(const std::string& runId, const std::string& address,
                                       Clock::time_point until) {
    Ticket* t = current;
    if (!t || !t->waits)
        return Outcome::Ended;
    // A request parked before carries its first end in the ticket, so parking it again cannot make
    // the wait longer.
    const Clock::time_point end = std::min(until, t->until);
    if (end <= Clock::now())
        return Outcome::Ended;
    ParkedWaits& waits = *t->waits;
    std::lock_guard lock(waits.mutex_);
    assert(!waits.places_.contains(t->connection));
    size_t& fromAddress = waits.byAddress_[address];
    if (waits.places_.size() >= kTotal || fromAddress >= kPerAddress) {
        // The lookup above has just made an entry of 0 for a new address; it goes again, so that
        // refused addresses do not pile up.
        if (fromAddress == 0)
            waits.byAddress_.erase(address);
        return Outcome::Full;
    }
    ++fromAddress;
    waits.places_.emplace(t->connection, Place{runId, address});
    waits.byRun_[runId].insert(t->connection);
    Metrics::Get().WaitsParked(1);
    t->parked = true;
    t->until = end;
    return Outcome::Parked;
}

void ParkedWaits::Unpark() {
    Ticket* t = current;
    if (!t || !t->parked)
        return;
    t->parked = false;
    t->waits->Release(t->connection);
}

bool ParkedWaits::Parked() {
    return current && current->parked;
}

bool ParkedWaits::Resumed() {
    // Park stores the end in the ticket, so this has to be asked before the request is parked.
    return current && current->until != Clock::time_point::max();
}

void ParkedWaits::OnReady(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

std::vector<uint64_t> ParkedWaits::TakeReady() {
    std::lock_guard lock(mutex_);
    return std::exchange(ready_, {});
}

void ParkedWaits::Release(uint64_t connection) {
    std::lock_guard lock(mutex_);
    if (const auto place = places_.find(connection); place != places_.end())
        Free(place);
    ready_.erase(std::remove(ready_.begin(), ready_.end(), connection), ready_.end());
}

// The caller holds the mutex. The place is erased last, as its run and address are needed to find
// the other entries.
void ParkedWaits::Free(std::unordered_map<uint64_t, Place>::iterator place) {
    if (const auto run = byRun_.find(place->second.run); run != byRun_.end()) {
        run->second.erase(place->first);
        if (run->second.empty())
            byRun_.erase(run);
    }
    if (const auto address = byAddress_.find(place->second.address);
        address != byAddress_.end() && --address->second == 0)
        byAddress_.erase(address);
    places_.erase(place);
    Metrics::Get().WaitsParked(-1);
}

std::vector<std::string> ParkedWaits::Waited() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> runs;
    runs.reserve(byRun_.size());
    for (const auto& [run, connections] : byRun_)
        runs.push_back(run);
    return runs;
}

void ParkedWaits::Verdict(const std::string& runId) {
    std::lock_guard lock(mutex_);
    const auto run = byRun_.find(runId);
    if (run == byRun_.end())
        return;
    // A copy, because Free takes connections out of this set and drops it with the last one.
    const std::set<uint64_t> connections = run->second;
    for (const uint64_t connection : connections) {
        ready_.push_back(connection);
        Free(places_.find(connection));
    }
    // Called with the mutex held, so the function must not call back into this object.
    if (wake_)
        wake_();
}

}  // namespace orbit::server
