#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/net/DeviceSigner.h"
#include "replay/ReplayFile.h"
#include "tests/server/LoopbackProcess.h"

namespace orbit::test {

/// Which storage a server under test keeps.
enum class StorageKind { Sqlite, Redis };

/// The storage's name in a parameterised test's name.
std::string StorageName(const ::testing::TestParamInfo<StorageKind>& info);

/// A storage for servers under test: a SQLite file in `dir`, or a redis-server of its own on a
/// loopback port, writing every change to its append-only file before it answers (unless
/// `redisOptions`, given to it after its own, say otherwise).
class TestStorage {
public:
    TestStorage(StorageKind kind, const std::string& dir,
                const std::vector<std::string>& redisOptions = {});
    /// The server's options that name this storage.
    std::vector<std::string> ServerArgs() const;
    int RedisPort() const { return redisPort_; }
    /// Kills the redis-server and starts it again on its port and files.
    void RestartRedis();
    void StopRedis() { redis_.reset(); }

private:
    void StartRedis();

    std::string dir_;
    std::string db_;
    int redisPort_ = 0;
    std::vector<std::string> redisOptions_;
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
    ChildProcess& Process() { return *process_; }
    int Pid() const { return process_->Pid(); }

private:
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

/// The machine's clock, unix seconds.
long long Now();

/// A new Ed25519 key pair, made as the game makes its own.
DeviceKey MakeDeviceKey();
/// The signature of `text` under `privateKey`, as the game signs; empty when it cannot sign.
std::string SignText(const std::string& privateKey, const std::string& text);

/// A registered device and the requests it signs.
struct TestDevice {
    std::string id;
    std::string privateKey;

    /// Registers a device called `name` on `client`'s server.
    static TestDevice Register(httplib::Client& client, const std::string& name);
    /// Posts `body` to `path` signed at `time` (0: now).
    httplib::Result Post(httplib::Client& client, const std::string& path, const std::string& body,
                         long long time = 0) const;
    /// Submits `replay` claiming `claim`, and waits for its verdict.
    httplib::Result Submit(httplib::Client& client, const std::string& replay, long long claim,
                           long long time = 0) const;
};

/// The verdict of the run an answer to its submission names: `answer` itself unless it is 202,
/// else the run's state once it is no longer queued.
httplib::Result Verdict(httplib::Client& client, httplib::Result answer);

/// A run of the bot recorded by the game: the replay file's bytes and the score the game claims
/// for it.
struct RecordedRun {
    std::string bytes;
    long long score = 0;
};
/// Records `frames` frames of the bot with `seed` into `dir`, the game given `extra` options too.
RecordedRun RecordRun(const std::string& dir, int frames, long long seed,
                      const std::vector<std::string>& extra = {});
/// A run of the bot of `frames` frames recorded as a daily run of `challenge` (an answer of
/// GET /v1/daily): from its seed, on its planet, the settings naming both.
RecordedRun RecordDaily(const std::string& dir, const nlohmann::json& challenge, int frames = 600);
/// The file's bytes of `replay`.
std::string ReplayBytes(const Replay& replay, const std::string& dir);
/// The replay `bytes` hold (they must hold one).
Replay ParseBytes(const std::string& bytes);

/// The whole of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

/// Sends one command (words split at spaces) to the redis-server on the loopback `port`, which
/// must take it.
void RedisCommand(int port, const char* command);

/// Waits up to 20 s for the file at `path` to hold `text` (a server writes a request's log line
/// after its answer); false when it did not.
bool AwaitText(const std::string& path, const std::string& text);

/// The "reason" of an answer's body.
std::string ReasonOf(const httplib::Result& result);

}  // namespace orbit::test
