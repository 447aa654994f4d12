/*
 * Wraps each connection task so that the open count rises on queueing and falls once the task
 * returns.
 */
#include "server/CountedTaskQueue.h"

#include "server/Metrics.h"

namespace orbit::server {

void CountedTaskQueue::enqueue(std::function<void()> connection) {
    Metrics::Get().ConnectionOpened();
    pool_.enqueue([connection = std::move(connection)] {
        connection();
        Metrics::Get().ConnectionClosed();
    });
}

}  // namespace orbit::server
