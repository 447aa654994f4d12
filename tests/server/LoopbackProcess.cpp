/*
 * Starts child processes for the server tests, waits for their ports, and sees that they end with
 * the test. Each child leads its own process group, and the group's id sits in a fixed table from
 * start to Stop. An exit handler and handlers for fatal signals kill the groups still in that
 * table. The port helpers poll by connecting over loopback.
 */
#include "tests/server/LoopbackProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace orbit::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Each probe is a real connection, closed at once, which the listener gets to see.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// The process groups of the children alive, in slots a signal handler may read: each child leads
// a group of its own, with whatever it starts in turn (the server's verifiers).
constexpr int kMaxChildren = 64;
// Zero marks a free slot. Atomics stand in for a lock, which a signal handler could find already
// held by the thread it interrupted.
std::atomic<pid_t> groups[kMaxChildren];

void KillGroups() {
    // The exchange empties the slot as it reads it, so a second pass, say at exit, signals no
    // group twice. A negative pid addresses the whole group.
    for (std::atomic<pid_t>& group : groups)
        if (const pid_t pid = group.exchange(0); pid > 0)
            kill(-pid, SIGKILL);
}

constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[NSIG];

// A test that dies takes its children with it, then dies as it would have.
void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    KillGroups();
    const struct sigaction& before = previous[signal];
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
        before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // The signal is blocked while its handler runs, so the raised one arrives on return and
        // then meets the default action.
        sigaction(signal, &before, nullptr);
        raise(signal);
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    }
}

void EndChildrenWithTheTest() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(KillGroups);
        struct sigaction action {};
        action.sa_sigaction = OnFatalSignal;
        // SA_ONSTACK uses a thread's alternate stack where it has one, so that a stack overflow
        // can still be handled.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (const int signal : kFatalSignals)
            sigaction(signal, &action, &previous[signal]);
    });
}

void Remember(pid_t group) {
    for (std::atomic<pid_t>& slot : groups) {
        // A failed exchange overwrites this with the slot's value, so it is set afresh for each
        // slot.
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void Forget(pid_t group) {
    for (std::atomic<pid_t>& slot : groups) {
        pid_t held = group;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}

}  // namespace

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(0);
    // Port 0 lets the kernel pick; getsockname then tells which port it was. The socket is closed
    // before returning so that a server can bind the number.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    close(fd);
    return ntohs(addr.sin_port);
}

namespace {
bool AwaitAccepting(int port, bool accepting, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The probe comes before the clock check, so even a zero timeout gets one try.
    while (Accepts(port) != accepting) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
}  // namespace

bool AwaitListener(int port, std::chrono::milliseconds timeout) {
    return AwaitAccepting(port, true, timeout);
}

bool AwaitNoListener(int port, std::chrono::milliseconds timeout) {
    return AwaitAccepting(port, false, timeout);
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& log) {
    EndChildrenWithTheTest();
    // Built before the fork, since the child of a threaded process should not allocate. The
    // pointers borrow from args, whose first entry must be a path: execv does not search PATH.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Killed with the test however it ends, even by SIGKILL.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the test died before prctl took effect, no signal would come; a changed parent
        // reveals it.
        if (getppid() != parent)
            _exit(127);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the inherited exit handler, which would kill
        // the test's other children.
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);  // whichever of the two runs first
        Remember(pid);
    }
    // A failed fork leaves -1 here, which makes the other methods do nothing.
    pid_ = pid;
}

ChildProcess::~ChildProcess() {
    Stop(SIGTERM);
}

void ChildProcess::Kill() {
    Stop(SIGKILL);
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0)
        kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Death by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
            // The status is handed out once, as pid_ is cleared.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

void ChildProcess::Stop(int signal) {
    // Lets the destructor follow Kill or a finished Wait without signalling a process already
    // reaped.
    if (pid_ <= 0)
        return;
    // What it started goes too.
    kill(-pid_, signal);
    waitpid(pid_, nullptr, 0);
    Forget(pid_);
    pid_ = -1;
}

}  // namespace orbit::test
