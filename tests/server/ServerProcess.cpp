#include "tests/server/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/Crypto.h"
#include "server/Signature.h"
#include "tests/support/Process.h"

namespace orbit::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

void WaitForPort(int port) {
    const auto until = std::chrono::steady_clock::now() + kStartTimeout;
    while (!Accepts(port)) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "nothing listens on port " << port;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    close(fd);
    return ntohs(addr.sin_port);
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    Stop(SIGTERM);
}

void ChildProcess::Kill() {
    Stop(SIGKILL);
}

void ChildProcess::Stop(int signal) {
    if (pid_ <= 0)
        return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

TestStorage::TestStorage(StorageKind kind, const std::string& dir) {
    if (kind == StorageKind::Sqlite) {
        db_ = dir + "/server.db";
        return;
    }
    redisPort_ = FreeLoopbackPort();
    redis_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/redis-server", "--bind", "127.0.0.1", "--port",
                                 std::to_string(redisPort_), "--dir", dir, "--appendonly", "yes",
                                 "--appendfsync", "always", "--save", ""},
        dir + "/redis.log");
    WaitForPort(redisPort_);
}

std::vector<std::string> TestStorage::ServerArgs() const {
    if (redis_)
        return {"--redis", "127.0.0.1:" + std::to_string(redisPort_)};
    return {"--db", db_};
}

TestServer::TestServer(const TestStorage& storage, const std::string& dir,
                       const std::vector<std::string>& extra)
    : port_(FreeLoopbackPort()) {
    std::vector<std::string> args{ORBIT_SERVER_BINARY, "--host", "127.0.0.1", "--port",
                                  std::to_string(port_)};
    for (const std::string& a : storage.ServerArgs())
        args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    process_ = std::make_unique<ChildProcess>(args, dir + "/server.log");
    WaitForPort(port_);
}

httplib::Client TestServer::Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(180));
    return client;
}

TestDevice TestDevice::Register(httplib::Client& client, const std::string& name) {
    const auto res =
        client.Post("/v1/devices", nlohmann::json{{"name", name}}.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 201) << (res ? res->body : "no answer");
    if (!res || res->status != 201)
        return {};
    const auto body = nlohmann::json::parse(res->body);
    return {body["device"], body["secret"]};
}

httplib::Result TestDevice::Post(httplib::Client& client, const std::string& path,
                                 const std::string& body, long long time) const {
    time = time ? time : Now();
    const std::string signature =
        server::Sign(server::SigningKeyHex(secret), "POST", path, time, body);
    return client.Post(path.c_str(),
                       {{"X-Orbit-Device", id},
                        {"X-Orbit-Time", std::to_string(time)},
                        {"X-Orbit-Signature", signature}},
                       body, "application/json");
}

httplib::Result TestDevice::Submit(httplib::Client& client, const std::string& replay,
                                   long long claim, long long time) const {
    const std::string body =
        nlohmann::json{{"claim", claim}, {"replay", server::Base64Encode(replay)}}.dump();
    return Post(client, "/v1/runs", body, time);
}

RecordedRun RecordRun(const std::string& dir, int frames, int seed) {
    const std::string path = dir + "/run-" + std::to_string(seed) + ".bin";
    const ProcessResult r =
        RunGameBinary({"--headless", "--bot", "--frames", std::to_string(frames), "--seed",
                       std::to_string(seed), "--record", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream f(path, std::ios::binary);
    RecordedRun run{std::string(std::istreambuf_iterator<char>(f), {}), 0};
    run.score = std::stoll(Field(r.LastLine(), "score"));
    return run;
}

std::string ReplayBytes(const Replay& replay, const std::string& dir) {
    const std::string path = dir + "/edited.bin";
    std::string error;
    EXPECT_TRUE(SaveReplay(replay, path, error)) << error;
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

Replay ParseBytes(const std::string& bytes) {
    std::string error;
    auto replay = ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
    EXPECT_TRUE(replay) << error;
    return replay ? *replay : Replay{};
}

std::string ReasonOf(const httplib::Result& result) {
    if (!result)
        return "no answer";
    const auto body = nlohmann::json::parse(result->body, nullptr, false);
    return body.is_object() && body.contains("reason") ? body["reason"].get<std::string>()
                                                       : "no reason";
}

}  // namespace orbit::test
