#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orbit::test {

/// A free TCP port on the loopback address.
int FreeLoopbackPort();

/// Waits up to `timeout` for something to listen on the loopback `port`; false when nothing did.
bool AwaitListener(int port, std::chrono::milliseconds timeout);

/// Waits up to `timeout` for nothing to listen on the loopback `port` any more; false when
/// something still does.
bool AwaitNoListener(int port, std::chrono::milliseconds timeout);

/// A child process started with `args`, its output appended to `log`, leading a process group of
/// its own; stopped with SIGTERM (or killed) with the object, with what it started. It also ends
/// with the test process, however that ends: at exit, on a fatal signal, or killed.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::string& log);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    void Kill();
    /// Sends `signal` and leaves the process running.
    void Signal(int signal);
    /// Its exit status once it has ended, waiting up to `timeout`; nothing while it runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    int Pid() const { return pid_; }

private:
    void Stop(int signal);
    int pid_ = -1;
};

}  // namespace orbit::test
