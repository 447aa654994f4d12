/*
 * Talks to a server on the loopback address in plain bytes, so a test decides exactly what is
 * sent. It reads either until the connection ends or until one whole HTTP answer is in.
 */
#include "tests/server/RawClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace orbit::test {

RawClient::RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Only against a server that never answers: every wait here ends with an event.
    timeval wait{60, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

RawClient::~RawClient() {
    close(fd_);
}

bool RawClient::Send(std::string_view bytes) {
    // MSG_NOSIGNAL turns a closed connection into a false result, where SIGPIPE would end the
    // test.
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

std::string RawClient::ReadToEnd() {
    std::string got;
    char piece[4096];
    ssize_t n = 0;
    while ((n = recv(fd_, piece, sizeof piece, 0)) > 0)
        got.append(piece, static_cast<size_t>(n));
    // A reset counts as an end; a receive timeout does not.
    ended_ = n == 0 || errno == ECONNRESET;
    return got;
}

std::string RawClient::ReadAnswer() {
    std::string got;
    char piece[4096];
    for (;;) {
        const size_t head = got.find("\r\n\r\n");
        if (head != std::string::npos) {
            const size_t at = got.find("Content-Length: ");
            // A missing header gives npos, which is above head, so the length is 0. With head at
            // 40 and length 5, 49 bytes make the answer whole.
            const size_t length =
                at < head ? std::stoul(got.substr(at + 16)) : static_cast<size_t>(0);
            if (got.size() >= head + 4 + length)
                return got;
        }
        const ssize_t n = recv(fd_, piece, sizeof piece, 0);
        if (n <= 0)
            return got;
        got.append(piece, static_cast<size_t>(n));
    }
}

}  // namespace orbit::test
