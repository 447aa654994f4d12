/*
 * Accepts loopback connections on a thread of its own and discards what they send without
 * replying. The constructor listens before it starts that thread, so the port is known and clients
 * can connect as soon as it returns. Serve alone handles the connections; the counters and the
 * stop flag are atomics shared with other threads.
 */
#include "tests/platform/silent_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>

namespace orbit::test {

SilentServer::SilentServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    assert(listener_ >= 0 && "a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at 0, so bind picks a free one and getsockname reads back which.
    [[maybe_unused]] const bool listening =
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, 16) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    assert(listening && "a free loopback port");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

SilentServer::~SilentServer() {
    stopping_ = true;
    // Joined before the listener is closed, as the thread still polls it.
    thread_.join();
    close(listener_);
}

void SilentServer::Serve() {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    // Wakes every 50 ms to see whether it should stop.
    while (!stopping_) {
        if (poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                fds.push_back({connection, POLLIN, 0});
                ++connections_;
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char bytes[4096];
            if (read(fds[i].fd, bytes, sizeof bytes) <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the entry can stay in place while the loop
                // goes on by index.
                fds[i].fd = -1;
                ++closed_;
            }
        }
    }
    for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].fd >= 0)
            close(fds[i].fd);
}

}  // namespace orbit::test
