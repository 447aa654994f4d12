#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"

namespace orbit::test {

/// A free TCP port on the loopback address.
int FreeLoopbackPort();

/// A child process started with `args`, its output in `log`; stopped with SIGTERM (or killed)
/// with the object.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::string& log);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    void Kill();

private:
    void Stop(int signal);
    int pid_ = -1;
};

/// Which storage a server under test keeps.
enum class StorageKind { Sqlite, Redis };

/// A storage for servers under test: a SQLite file in `dir`, or a redis-server of its own on a
/// loopback port, writing every change to its append-only file before it answers.
class TestStorage {
public:
    TestStorage(StorageKind kind, const std::string& dir);
    /// The server's options that name this storage.
    std::vector<std::string> ServerArgs() const;

private:
    std::string db_;
    int redisPort_ = 0;
    std::unique_ptr<ChildProcess> redis_;
};

/// An orbit-rush-server on a loopback port, ready once constructed.
class TestServer {
public:
    TestServer(const TestStorage& storage, const std::string& dir,
               const std::vector<std::string>& extra = {});
    int Port() const { return port_; }
    httplib::Client Client() const;
    void Kill() { process_->Kill(); }

private:
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

/// A registered device and the requests it signs.
struct TestDevice {
    std::string id;
    std::string secret;

    /// Registers a device called `name` on `client`'s server.
    static TestDevice Register(httplib::Client& client, const std::string& name);
    /// Posts `body` to `path` signed at `time` (0: now).
    httplib::Result Post(httplib::Client& client, const std::string& path, const std::string& body,
                         long long time = 0) const;
    /// Submits `replay` claiming `claim`.
    httplib::Result Submit(httplib::Client& client, const std::string& replay, long long claim,
                           long long time = 0) const;
};

/// A run of the bot recorded by the game: the replay file's bytes and its score.
struct RecordedRun {
    std::string bytes;
    long long score = 0;
};
/// Records `frames` frames of the bot with `seed` into `dir`.
RecordedRun RecordRun(const std::string& dir, int frames, int seed);
/// The file's bytes of `replay`.
std::string ReplayBytes(const Replay& replay, const std::string& dir);
/// The replay `bytes` hold (they must hold one).
Replay ParseBytes(const std::string& bytes);

/// The "reason" of an answer's body.
std::string ReasonOf(const httplib::Result& result);

}  // namespace orbit::test
