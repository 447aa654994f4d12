/*
 * Writes log lines to standard error under one process-wide lock, so that lines from different
 * threads do not mix, and flushes each.
 */
#include "server/Log.h"

#include <iostream>
#include <mutex>

namespace orbit::server {

void LogLine(std::string_view module, std::string_view text) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cerr << module << ": " << text << std::endl;
}

}  // namespace orbit::server
