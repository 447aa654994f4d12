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

/// A child process started with `args`, its output appended to `log`; stopped with SIGTERM (or
/// killed) with the object.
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
