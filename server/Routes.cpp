/*
 * Lets an httplib server answer a request that is already in memory. Respond wraps the request and
 * the answer's string in a stream, process_request reads from the one and appends to the other,
 * and the flags it leaves decide whether the connection ends.
 */
#include "server/Routes.h"

#include <algorithm>
#include <cstring>

namespace orbit::server {

namespace {

/// A request held whole in memory, and the answer written to it.
class MemoryStream final : public httplib::Stream {
public:
    // The strings are held by reference, so they must outlive the stream; in Respond they do, as
    // the stream is a local.
    MemoryStream(const std::string& in, const std::string& address, int port, std::string& out)
        : in_(in), address_(address), port_(port), out_(out) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        // Gives at most what is left: with 10 bytes remaining, a read of 4096 returns 10 and the
        // next returns 0, the end of the input.
        const size_t n = std::min(size, in_.size() - at_);
        std::memcpy(ptr, in_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = address_;
        port = port_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = -1;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    const std::string& in_;
    size_t at_ = 0;
    const std::string& address_;
    int port_;
    std::string& out_;
};

}  // namespace

Routes::Answer Routes::Respond(const std::string& request, const std::string& address, int port,
                               bool close) {
    Answer answer;
    MemoryStream stream(request, address, port, answer.bytes);
    bool closed = false;
    // A request the library cannot read is one the front let through: it ends the connection.
    const bool read = process_request(stream, close, closed, nullptr);
    // Any one of three ends the connection: the caller's wish, the library's own finding, or a
    // request that could not be processed.
    answer.close = close || closed || !read;
    return answer;
}

}  // namespace orbit::server
