/*
 * Serves HTTP, over TLS when a certificate is given, with one event loop that owns the connections
 * and a pool of workers that make the answers. The loop feeds what it reads to a connection's
 * RequestReader and hands a whole request to a worker, which leaves its result in done_ and writes
 * to wake_. TakeDone then sends the answer, or parks the request until a verdict or its time limit
 * has it answered again. Listen must succeed before Run; Stop makes Run finish the answers under
 * way and return.
 */
#include "server/HttpFront.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/Log.h"
#include "server/Metrics.h"
#include "server/RequestReader.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "front";
// Run tells the listener and the wake event from connections by these numbers alone, so no
// connection may have them as its id.
constexpr uint64_t kListenerId = 1;
constexpr uint64_t kWakeId = 2;
/// Handlers wait for the storage only (twice its SQLite pool); a wait for a verdict is parked.
constexpr size_t kWorkers = 32;
constexpr size_t kMaxHead = 16 << 10;
constexpr size_t kReadPiece = 64 << 10;
constexpr int kEvents = 256;
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A refusal is made without Routes. It announces Connection: close, so whoever sends it must end
// the connection afterwards.
std::string AnswerText(Reason reason) {
    const std::string body = ErrorBody(reason);
    return "HTTP/1.1 " + std::to_string(Status(reason)) +
           " Refused\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string AddressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    } else {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    }
    return text;
}

std::string TlsError() {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return text;
}

}  // namespace

// One client's socket and state, touched by the loop's thread only. A worker gets copies and the
// id, never a reference, so the connection can be closed while its request is still being
// answered.
struct HttpFront::Connection {
    enum class Phase {
        Reading,    ///< a request, until it is whole
        Working,    ///< a worker answers it
        Parked,     ///< it waits for a verdict, on no thread
        Writing,    ///< the answer, until it is taken
        Lingering,  ///< after a last answer: what still comes is read and dropped
    };

    Connection(uint64_t connection, int socket, std::string from, int fromPort, size_t maxBody)
        : id(connection),
          fd(socket),
          address(std::move(from)),
          port(fromPort),
          reader(kMaxHead, maxBody) {}

    uint64_t id;
    int fd;
    SSL* ssl = nullptr;
    std::string address;
    int port;
    Phase phase = Phase::Reading;
    RequestReader reader;
    // What is to be sent, of which the first `sent` bytes are gone. Both are reset together once
    // all of it is taken.
    std::string out;
    size_t sent = 0;
    bool closeAfter = false;
    bool idle = false;  ///< waiting for the first byte of a kept-alive connection's next request
    bool readWantsWrite = false;  ///< TLS: a read waits for the socket to take bytes
    bool writeWantsRead = false;  ///< TLS: a write waits for bytes to come
    size_t requests = 0;
    bool woken = false;  ///< its verdict came while a worker was parking it
    std::string parked;  ///< the parked request, answered again once it is woken
    Clock::time_point parkedUntil{};
    bool registered = false;  ///< with the epoll set
    uint32_t watched = 0;
    // With id, the key of this connection's entry in deadlines_, so the two must change together.
    // The zero value means there is no entry.
    Clock::time_point deadline{};

    /// Bytes read (> 0), 0 when none are there yet, -1 when the connection ended.
    ssize_t Receive(char* into, size_t size) {
        if (!ssl) {
            const ssize_t n = recv(fd, into, size, 0);
            if (n > 0)
                return n;
            // recv gives 0 when the client has ended its side; that becomes -1 here, as 0 tells
            // the caller to try again later.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
        }
        readWantsWrite = false;
        const int n = SSL_read(ssl, into, static_cast<int>(size));
        if (n > 0)
            return n;
        const int error = SSL_get_error(ssl, n);
        readWantsWrite = error == SSL_ERROR_WANT_WRITE;
        return error == SSL_ERROR_WANT_READ || readWantsWrite ? 0 : -1;
    }
    /// Bytes written (> 0), 0 when the socket takes none now, -1 when the connection ended.
    ssize_t Send(const char* from, size_t size) {
        if (!ssl) {
            // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
            // SIGPIPE, which by default ends the process.
            const ssize_t n = send(fd, from, size, MSG_NOSIGNAL);
            if (n > 0)
                return n;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
        }
        writeWantsRead = false;
        const int n = SSL_write(ssl, from, static_cast<int>(size));
        if (n > 0)
            return n;
        const int error = SSL_get_error(ssl, n);
        writeWantsRead = error == SSL_ERROR_WANT_READ;
        return error == SSL_ERROR_WANT_WRITE || writeWantsRead ? 0 : -1;
    }
};

HttpFront::HttpFront(Routes& routes, ParkedWaits& waits, const FrontOptions& options)
    : routes_(routes), waits_(waits), options_(options) {}

// The callback goes first, since it writes to wake_ through this object. Connections are left here
// only when Run has not drained them; SSL_free and SSL_CTX_free accept the null of a server
// without TLS.
HttpFront::~HttpFront() {
    waits_.OnReady({});
    for (auto& [id, c] : connections_) {
        SSL_free(c->ssl);
        close(c->fd);
    }
    for (int fd : {listener_, epoll_, wake_})
        if (fd >= 0)
            close(fd);
    SSL_CTX_free(tls_);
}

// Uses the first address found for the host and tries no other. After a failure, what was opened
// stays in the members for the destructor to close.
bool HttpFront::Listen(std::string& error) {
    if (!options_.tlsCert.empty()) {
        tls_ = SSL_CTX_new(TLS_server_method());
        if (!tls_ || !SSL_CTX_set_min_proto_version(tls_, TLS1_2_VERSION) ||
            SSL_CTX_use_certificate_chain_file(tls_, options_.tlsCert.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_, options_.tlsKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(tls_) != 1) {
            error = "cannot use the TLS certificate and key given: " + TlsError();
            return false;
        }
        // Partial writes let SSL_write report progress as send does. The moving buffer is needed
        // because `out` can be appended to, and so reallocated, between two tries of the same
        // write.
        SSL_CTX_set_mode(tls_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_options(tls_, SSL_OP_NO_RENEGOTIATION);
    }
    const std::string where = options_.host + ":" + std::to_string(options_.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(options_.host.c_str(), std::to_string(options_.port).c_str(), &hints, &found) !=
            0 ||
        !found) {
        error = "cannot listen on " + where + ": not an address";
        return false;
    }
    listener_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets a restarted server take the port while old connections are still in
    // TIME_WAIT.
    const bool bound = listener_ >= 0 &&
                       setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                       bind(listener_, found->ai_addr, found->ai_addrlen) == 0 &&
                       listen(listener_, SOMAXCONN) == 0;
    freeaddrinfo(found);
    if (!bound) {
        error = "cannot listen on " + where + ": " + std::strerror(errno);
        return false;
    }
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event listen{EPOLLIN, {.u64 = kListenerId}};
    epoll_event wake{EPOLLIN, {.u64 = kWakeId}};
    if (epoll_ < 0 || wake_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen) != 0 ||
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wake) != 0) {
        error = std::string("cannot wait for connections: ") + std::strerror(errno);
        return false;
    }
    // Installed last, once wake_ exists. The write makes epoll_wait return, and TakeDone then
    // collects the ready ids.
    waits_.OnReady([this] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
    });
    return true;
}

// Leaves the draining to the loop's own thread. Without the write, epoll_wait could sleep on, with
// no limit when no deadline is set.
void HttpFront::Stop() {
    stop_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

void HttpFront::Run() {
    workers_ = std::make_unique<httplib::ThreadPool>(kWorkers);
    epoll_event events[kEvents];
    bool draining = false;
    while (!draining || !connections_.empty()) {
        if (stop_ && !draining) {
            draining = true;
            Drain();
            // Drain may have closed the last connection, so the loop's condition is tested again
            // before any wait.
            continue;
        }
        const int n = epoll_wait(epoll_, events, kEvents, WaitMs());
        // New connections last: the ends that came with them free their places first.
        bool accept = false;
        // A failed or interrupted wait gives -1: no event is handled, but the deadlines below
        // still are.
        for (int i = 0; i < n; ++i) {
            const uint64_t id = events[i].data.u64;
            if (id == kListenerId) {
                accept = true;
            } else if (id == kWakeId) {
                // One read resets the eventfd however many writes it holds. It comes before
                // TakeDone, so that a result added later wakes the loop anew.
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
                TakeDone();
            } else if (const auto it = connections_.find(id); it != connections_.end()) {
                // Found by id because TakeDone, run for an earlier event of this batch, may have
                // closed the connection; its event is then dropped.
                OnEvent(*it->second, events[i].events);
            }
        }
        if (accept)
            Accept();
        const Clock::time_point now = Clock::now();
        // The set is ordered by time, so the first entry is the earliest. Both branches remove it,
        // Unpark by way of Hand, which lets the loop end.
        while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
            Connection& c = *connections_.at(deadlines_.begin()->second);
            // A parked request whose time is up goes to a worker once more; in the other phases
            // the connection is simply closed.
            if (c.phase == Connection::Phase::Parked)
                Unpark(c);
            else
                Close(c);
        }
        // The pause is over. Clients that queued in the backlog meanwhile are reported at the next
        // wait, as the listener is level-triggered.
        if (!draining && acceptAgain_ != Clock::time_point{} && acceptAgain_ <= now) {
            acceptAgain_ = {};
            epoll_event listen{EPOLLIN, {.u64 = kListenerId}};
            epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen);
        }
    }
    // Workers whose connection was closed meanwhile may still be running, and they use routes_,
    // done_ and wake_.
    workers_->shutdown();
}

void HttpFront::Drain() {
    // No new connection, no new request: only the answers being made are still written.
    epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
    close(listener_);
    listener_ = -1;
    acceptAgain_ = {};
    // Collected first, because Close erases from connections_ and would invalidate the iterator of
    // the loop.
    std::vector<Connection*> waiting;
    const Clock::time_point parkedEnd = Clock::now() + kParkedOnStop;
    for (auto& [id, c] : connections_)
        if (c->phase == Connection::Phase::Reading || c->phase == Connection::Phase::Lingering)
            waiting.push_back(c.get());
        else if (c->phase == Connection::Phase::Parked && c->parkedUntil > parkedEnd)
            SetDeadlineAt(*c, c->parkedUntil = parkedEnd);
    for (Connection* c : waiting)
        Close(*c);
}

int HttpFront::WaitMs() const {
    Clock::time_point next = Clock::time_point::max();
    if (!deadlines_.empty())
        next = deadlines_.begin()->first;
    if (acceptAgain_ != Clock::time_point{})
        next = std::min(next, acceptAgain_);
    if (next == Clock::time_point::max())
        return -1;
    // Rounded up, since 0.4 ms cut to 0 would spin the loop until the deadline. A deadline already
    // past gives 0, and one 90 s away gives 60,000, after which the wait is worked out again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

void HttpFront::Accept() {
    for (;;) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&address), &size,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The client stays in the backlog when descriptors or memory run out, so a listener
            // still watched would wake the loop again at once.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting();
            // A signal or a client that left before being accepted does not end the round; EAGAIN,
            // when no one is waiting, does.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        int port = 0;
        std::string text = AddressText(address, port);
        // Starts at 0 for a new address, and Close lowers the same entry. With a limit of 2, a
        // third connection open at once finds 2 here and is turned away.
        int& open = perAddress_[text];
        if (open >= options_.maxConnectionsPerAddress) {
            // Told why where it can be without waiting; a TLS client only sees the end.
            if (!tls_) {
                const std::string answer = AnswerText(Reason::RateLimited);
                [[maybe_unused]] const ssize_t n =
                    send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            close(fd);
            continue;
        }
        ++open;
        Metrics::Get().ConnectionOpened();
        const int on = 1;
        // An answer leaves in one write, but without this a kept-alive client's next request
        // could wait for the ack of the last answer.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Descriptors are reused by the system but ids count upwards, so a late worker's result
        // cannot reach another client.
        const uint64_t id = nextId_++;
        auto c = std::make_unique<Connection>(id, fd, std::move(text), port, options_.maxBody);
        if (tls_) {
            c->ssl = SSL_new(tls_);
            SSL_set_fd(c->ssl, fd);
            // The handshake then runs inside the first calls of SSL_read, so it falls under the
            // request's deadline too.
            SSL_set_accept_state(c->ssl);
        }
        Connection& added = *c;
        connections_.emplace(id, std::move(c));
        Watch(added);
        SetDeadline(added, options_.requestDeadline);
    }
}

void HttpFront::PauseAccepting() {
    if (acceptAgain_ != Clock::time_point{})
        return;
    // Logged before epoll_ctl, which could change errno.
    LogError(kModule, std::string("cannot take more connections for now: ") + std::strerror(errno));
    epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
    acceptAgain_ = Clock::now() + kAcceptPause;
}

void HttpFront::OnEvent(Connection& c, uint32_t events) {
    using Phase = Connection::Phase;
    // Neither phase reads, so a client's leaving shows only here. A parked one is closed as soon
    // as the client ends its sending; a working one only at a full hang-up or an error, as the
    // answer may still be awaited.
    if ((events & EPOLLERR) || (c.phase == Phase::Working && (events & EPOLLHUP)) ||
        (c.phase == Phase::Parked && (events & (EPOLLHUP | EPOLLRDHUP))))
        return Close(c);
    switch (c.phase) {
        case Phase::Reading:
            // A 100 Continue not yet sent goes out first. False means that c has been destroyed.
            if (!c.out.empty() && (events & EPOLLOUT) && !WriteSome(c))
                return;
            // A hang-up is read as well, so that bytes sent before it are taken and Receive then
            // finds the end.
            if (events & (EPOLLIN | EPOLLHUP) || (c.readWantsWrite && (events & EPOLLOUT)))
                ReadSome(c);
            return;
        case Phase::Writing:
            WriteSome(c);
            return;
        case Phase::Lingering: {
            // Read from the socket even under TLS, since the bytes are dropped and need no
            // decrypting.
            char dropped[4096];
            ssize_t n = 0;
            while ((n = recv(c.fd, dropped, sizeof dropped, 0)) > 0) {
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                Close(c);
            return;
        }
        case Phase::Working:
        case Phase::Parked:
            return;
    }
}

// Returns false once c is destroyed. It reads until nothing comes, which matters under TLS: bytes
// OpenSSL already holds raise no epoll event. It stops when the phase changes, leaving further
// input in the socket while a worker answers.
bool HttpFront::ReadSome(Connection& c) {
    char piece[kReadPiece];
    while (c.phase == Connection::Phase::Reading) {
        const ssize_t n = c.Receive(piece, sizeof piece);
        if (n < 0) {
            Close(c);
            return false;
        }
        if (n == 0)
            break;
        if (!Take(c, std::string_view(piece, static_cast<size_t>(n))))
            return false;
    }
    Watch(c);
    return true;
}

bool HttpFront::Take(Connection& c, std::string_view bytes) {
    // The first byte of the next request ends the idle time and starts the request's own. An empty
    // leftover keeps the connection idle.
    if (c.idle && !bytes.empty()) {
        c.idle = false;
        SetDeadline(c, options_.requestDeadline);
    }
    switch (c.reader.Feed(bytes)) {
        case RequestReader::State::Refused:
            Refuse(c, c.reader.Refusal());
            return WriteSome(c);
        case RequestReader::State::Complete:
            Dispatch(c);
            return true;
        case RequestReader::State::NeedMore:
            // The phase stays Reading, so WriteSome does not take these bytes for a finished
            // answer.
            if (c.reader.TakeContinue()) {
                c.out.append(kContinue);
                return WriteSome(c);
            }
            return true;
    }
    return true;
}

void HttpFront::Dispatch(Connection& c) {
    ++c.requests;
    Hand(c, c.reader.TakeRequest(), Clock::time_point::max());
}

void HttpFront::Hand(Connection& c, std::string request, Clock::time_point until) {
    c.phase = Connection::Phase::Working;
    // No deadline runs while a worker has the request; TakeDone sets the next one.
    deadlines_.erase({c.deadline, c.id});
    c.deadline = {};
    Watch(c);
    // Were the limit 100, the 100th request would be answered with a close. Dispatch alone counts,
    // so a parked request answered again is not counted twice.
    const bool close = c.requests >= kRequestsPerConnection || stop_;
    workers_->enqueue([this, id = c.id, request = std::move(request), address = c.address,
                       port = c.port, close, until]() mutable {
        ParkedWaits::Ticket ticket{&waits_, id, until};
        Routes::Answer answer;
        {
            const ParkedWaits::Answering answering(ticket);
            answer = routes_.Respond(request, address, port, close);
        }
        {
            std::lock_guard lock(doneMutex_);
            // A parked request's text goes back to the loop, which needs it to have the request
            // answered again; its answer is not used.
            done_.push_back(
                {id, std::move(answer), ticket, ticket.parked ? std::move(request) : ""});
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
    });
}

// Has the request answered again from its start, under the limit it was parked with. The old wait
// is released first, since the worker may park the same id anew.
void HttpFront::Unpark(Connection& c) {
    waits_.Release(c.id);
    c.woken = false;
    Hand(c, std::move(c.parked), c.parkedUntil);
}

void HttpFront::TakeDone() {
    // Swapped out, so that workers wait for the lock only briefly and not while answers are
    // written.
    std::vector<Done> done;
    {
        std::lock_guard lock(doneMutex_);
        done.swap(done_);
    }
    // A verdict that came while its request was being parked wakes it once it is.
    for (const uint64_t id : waits_.TakeReady())
        if (const auto it = connections_.find(id); it != connections_.end()) {
            Connection& c = *it->second;
            // In the Working phase the verdict has overtaken the worker's result. Without the note
            // in woken, the request would be parked afterwards and sit there until its time limit.
            if (c.phase == Connection::Phase::Parked)
                Unpark(c);
            else
                c.woken = true;
        }
    for (Done& d : done) {
        const auto it = connections_.find(d.id);
        if (it == connections_.end()) {
            // Close released the id already, but the worker may have parked it after that.
            if (d.ticket.parked)
                waits_.Release(d.id);
            continue;
        }
        Connection& c = *it->second;
        if (d.ticket.parked) {
            c.phase = Connection::Phase::Parked;
            c.parked = std::move(d.request);
            // A request parked after Drain has run gets the same short limit as those Drain found
            // parked.
            c.parkedUntil =
                stop_ ? std::min(d.ticket.until, Clock::now() + kParkedOnStop) : d.ticket.until;
            if (c.woken) {
                Unpark(c);
                continue;
            }
            SetDeadlineAt(c, c.parkedUntil);
            Watch(c);
            continue;
        }
        // The answer is final, so a verdict noted earlier must not wake this connection's next
        // request.
        c.woken = false;
        // Appended, not assigned: part of a 100 Continue may still be waiting in front of it.
        c.out.append(d.answer.bytes);
        c.closeAfter = d.answer.close;
        c.phase = Connection::Phase::Writing;
        SetDeadline(c, options_.requestDeadline);
        WriteSome(c);
    }
}

void HttpFront::Refuse(Connection& c, Reason reason) {
    c.out.append(AnswerText(reason));
    // The rest of a refused request may still be coming, so the place where a next one would begin
    // is not known.
    c.closeAfter = true;
    c.phase = Connection::Phase::Writing;
    SetDeadline(c, options_.requestDeadline);
}

bool HttpFront::WriteSome(Connection& c) {
    while (c.sent < c.out.size()) {
        const ssize_t n = c.Send(c.out.data() + c.sent, c.out.size() - c.sent);
        if (n < 0) {
            Close(c);
            return false;
        }
        if (n == 0)
            break;
        // When 600 of 1,000 bytes are taken, the next try starts at byte 600, now or at a later
        // EPOLLOUT.
        c.sent += static_cast<size_t>(n);
    }
    if (c.sent == c.out.size()) {
        c.out.clear();
        c.sent = 0;
        // In the Reading phase it was a 100 Continue that went out, and the connection just reads
        // on.
        if (c.phase == Connection::Phase::Writing)
            return Answered(c);
    }
    Watch(c);
    return true;
}

// Picks what follows a whole answer: the end when stopping, Linger after a last answer, else a new
// reader for the next request. False means that c is destroyed.
bool HttpFront::Answered(Connection& c) {
    if (stop_) {
        Close(c);
        return false;
    }
    // Taken before the reader is replaced, or requests sent ahead would be lost with it.
    const std::string leftover = c.reader.TakeLeftover();
    if (c.closeAfter)
        return Linger(c, c.reader.GetState() == RequestReader::State::Complete && leftover.empty());
    c.reader = RequestReader(kMaxHead, options_.maxBody);
    c.phase = Connection::Phase::Reading;
    c.idle = true;
    SetDeadline(c, options_.idleTimeout);
    // The next request may be here already, in the bytes after this one or inside TLS.
    return Take(c, leftover) && (c.phase != Connection::Phase::Reading || ReadSome(c));
}

bool HttpFront::Linger(Connection& c, bool readWhole) {
    char next = 0;
    // The 1 stands for bytes that may still come: under TLS, or when the request was not read
    // whole, the socket is not asked. MSG_PEEK leaves a byte it finds in place.
    const ssize_t pending = readWhole && !c.ssl ? recv(c.fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) : 1;
    if (pending == 0 || (pending < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        // Nothing came after the request (or only its end): closing now resets nothing the
        // client has not read.
        Close(c);
        return false;
    }
    // The end is sent at once; whatever the client still sends is read until it ends too, so
    // that its unread bytes cannot reset the connection before it has read the answer.
    if (c.ssl)
        SSL_shutdown(c.ssl);
    shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::Lingering;
    // Incoming bytes do not renew this, so a client that keeps sending is cut off after
    // idleTimeout.
    SetDeadline(c, options_.idleTimeout);
    Watch(c);
    return true;
}

// Ends a connection in whatever phase and takes back its deadline, its wait and its place in the
// counts. The last line destroys c, so callers must not touch it afterwards.
void HttpFront::Close(Connection& c) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    SSL_free(c.ssl);
    close(c.fd);
    deadlines_.erase({c.deadline, c.id});
    // Working counts too, as the worker may have parked the request without its result being taken
    // yet.
    if (c.phase == Connection::Phase::Parked || c.phase == Connection::Phase::Working)
        waits_.Release(c.id);
    if (const auto it = perAddress_.find(c.address); it != perAddress_.end() && --it->second <= 0)
        perAddress_.erase(it);
    Metrics::Get().ConnectionClosed();
    connections_.erase(c.id);
}

void HttpFront::SetDeadline(Connection& c, double seconds) {
    SetDeadlineAt(c, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds)));
}

// The old pair is erased before c.deadline changes, as it is found by that value. A stale entry
// would outlive the connection and make connections_.at in Run throw.
void HttpFront::SetDeadlineAt(Connection& c, Clock::time_point at) {
    deadlines_.erase({c.deadline, c.id});
    c.deadline = at;
    deadlines_.insert({c.deadline, c.id});
}

void HttpFront::Watch(Connection& c) {
    using Phase = Connection::Phase;
    // With nothing asked for, as while Working, epoll still reports errors and full hang-ups.
    uint32_t wanted = 0;
    switch (c.phase) {
        case Phase::Reading:
            // EPOLLOUT is asked for only when something waits for it. A socket can take bytes
            // nearly all the time, so the loop would otherwise never sleep.
            wanted = EPOLLIN | (c.readWantsWrite || !c.out.empty() ? uint32_t{EPOLLOUT} : 0);
            break;
        case Phase::Writing:
            wanted = EPOLLOUT | (c.writeWantsRead ? uint32_t{EPOLLIN} : 0);
            break;
        case Phase::Lingering:
            wanted = EPOLLIN;
            break;
        case Phase::Parked:
            wanted = EPOLLRDHUP;
            break;
        case Phase::Working:
            break;
    }
    // Spares a system call when nothing changes, as after most reads.
    if (c.registered && wanted == c.watched)
        return;
    epoll_event event{wanted, {.u64 = c.id}};
    epoll_ctl(epoll_, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &event);
    c.registered = true;
    c.watched = wanted;
}

}  // namespace orbit::server
