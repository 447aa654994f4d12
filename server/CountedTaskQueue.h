#pragma once

#include <httplib.h>

namespace orbit::server {

/// The HTTP server's pool of threads, counting its connections in the metrics: each task it is
/// given is one connection's whole life, from accepted to closed.
class CountedTaskQueue final : public httplib::TaskQueue {
public:
    explicit CountedTaskQueue(size_t threads) : pool_(threads) {}
    void enqueue(std::function<void()> connection) override;
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
};

}  // namespace orbit::server
