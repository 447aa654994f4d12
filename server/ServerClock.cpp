/*
 * Adds a fixed offset to the system's whole Unix seconds; a negative one gives an earlier time.
 */
#include "server/ServerClock.h"

#include <chrono>

namespace orbit::server {

long long ServerClock::Now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           offset_;
}

}  // namespace orbit::server
