/*
 * Starts a server and its storage as child processes on loopback ports, waits until they answer,
 * and then plays the game's part against them. A TestStorage comes first, since its ServerArgs
 * tell a TestServer which database file or redis port to hand to the server binary. A TestDevice
 * registers the public half of a new key and signs its later posts with the private half. The runs
 * it submits come from the game binary through RecordRun or RecordDaily, which turn files in the
 * test's directory into bytes. Failures are mostly recorded as gtest expectations, with an empty
 * value returned.
 */
#include "tests/server/ServerProcess.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>

#include "content/CatalogueTemplates.h"
#include "platform/net/Base64.h"
#include "platform/net/DeviceSigner.h"
#include "replay/ReplayCheck.h"
#include "tests/support/Process.h"

namespace orbit::test {

namespace {

// A loaded machine has taken over 20 s to start a server (sanitizers, every core busy).
constexpr auto kStartTimeout = std::chrono::seconds(90);

void WaitForPort(int port) {
    ASSERT_TRUE(AwaitListener(port, kStartTimeout)) << "nothing listens on port " << port;
}

// Makes a connection of its own for each try and frees it on both paths. A refused connection
// counts as not loaded, so the caller tries again.
bool Loaded(int port) {
    redisContext* c = redisConnect("127.0.0.1", port);
    if (!c || c->err) {
        redisFree(c);
        return false;
    }
    // The reply is null when the connection breaks off, so it is tested before its type and text
    // are read.
    auto* reply = static_cast<redisReply*>(redisCommand(c, "PING"));
    // A server with a password answers NOAUTH, which is ready too.
    const bool loaded = reply && !(reply->type == REDIS_REPLY_ERROR &&
                                   std::string_view(reply->str).starts_with("LOADING"));
    freeReplyObject(reply);
    redisFree(c);
    return loaded;
}

/// A redis-server listens before it has read its append-only file back, and answers LOADING
/// until then: a test starts once it answers as a ready server does.
void WaitForRedis(int port) {
    WaitForPort(port);
    // The deadline is taken after the port listens, so listening and loading may each use the
    // whole of kStartTimeout.
    const auto until = std::chrono::steady_clock::now() + kStartTimeout;
    while (!Loaded(port)) {
        ASSERT_LT(std::chrono::steady_clock::now(), until)
            << "redis on port " << port << " never became ready";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// The system clock, not the steady one, because the value goes to another process in X-Orbit-Time
// and must count from the unix epoch.
long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string StorageName(const ::testing::TestParamInfo<StorageKind>& info) {
    return info.param == StorageKind::Sqlite ? "Sqlite" : "Redis";
}

TestStorage::TestStorage(StorageKind kind, const std::string& dir,
                         const std::vector<std::string>& redisOptions)
    : dir_(dir), redisOptions_(redisOptions) {
    if (kind == StorageKind::Sqlite) {
        // SQLite needs no process: only the path is set and redis_ stays null, by which ServerArgs
        // tells the two kinds apart.
        db_ = dir + "/server.db";
        return;
    }
    // Chosen once and kept, so that RestartRedis comes back at the address that running servers
    // were given.
    redisPort_ = FreeLoopbackPort();
    StartRedis();
}

void TestStorage::StartRedis() {
    std::vector<std::string> args{"/usr/bin/redis-server",
                                  "--bind",
                                  "127.0.0.1",
                                  "--port",
                                  std::to_string(redisPort_),
                                  "--dir",
                                  dir_,
                                  "--appendonly",
                                  "yes",
                                  "--appendfsync",
                                  "always",
                                  "--save",
                                  ""};
    // A later option overrides an earlier one in redis-server, so a test's "--appendonly no" wins
    // over the "yes" above.
    args.insert(args.end(), redisOptions_.begin(), redisOptions_.end());
    redis_ = std::make_unique<ChildProcess>(args, dir_ + "/redis.log");
    WaitForRedis(redisPort_);
}

void TestStorage::RestartRedis() {
    // The kill must come first: StartRedis builds the new ChildProcess before the assignment
    // releases the old one, and both would want the same port and files.
    redis_->Kill();
    StartRedis();
}

// Gives an option and its value, in that order; tests take element 1 as the file's path or the
// redis address.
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
    // Must stay above the 25 s for which Verdict asks the server to hold an answer, or a slow
    // verification would look like a lost connection.
    client.set_read_timeout(std::chrono::seconds(180));
    return client;
}

// The signer hands its key to a callback instead of returning it, so it is polled before the key
// is read. A failure is recorded and an empty key returned, so the caller carries on.
DeviceKey MakeDeviceKey() {
    const std::unique_ptr<DeviceSigner> signer = DeviceSigner::Make();
    std::optional<DeviceKey> key;
    signer->MakeKey([&](std::optional<DeviceKey> made) { key = std::move(made); });
    signer->Poll();
    EXPECT_TRUE(key);
    return key.value_or(DeviceKey{});
}

std::string SignText(const std::string& privateKey, const std::string& text) {
    const std::unique_ptr<DeviceSigner> signer = DeviceSigner::Make();
    // Stays empty if the signer reports no signature, and nothing here fails the test for it.
    std::string signature;
    signer->Sign(privateKey, text,
                 [&](std::optional<std::string> s) { signature = s.value_or(""); });
    signer->Poll();
    return signature;
}

TestDevice TestDevice::Register(httplib::Client& client, const std::string& name) {
    const DeviceKey key = MakeDeviceKey();
    const auto res =
        client.Post("/v1/devices", nlohmann::json{{"name", name}, {"key", key.publicKey}}.dump(),
                    "application/json");
    // Anything but 201 fails the test and gives a device with an empty id and key.
    EXPECT_TRUE(res && res->status == 201) << (res ? res->body : httplib::to_string(res.error()));
    if (!res || res->status != 201)
        return {};
    const auto body = nlohmann::json::parse(res->body);
    return {body["device"], key.privateKey};
}

httplib::Result TestDevice::Post(httplib::Client& client, const std::string& path,
                                 const std::string& body, long long time) const {
    // Settled once, before signing: the same value goes into the signed text and the header, and
    // two readings of the clock could fall in different seconds.
    time = time ? time : Now();
    const std::string signature = SignText(privateKey, SignedText("POST", path, time, body));
    return client.Post(path.c_str(),
                       {{"X-Orbit-Device", id},
                        {"X-Orbit-Time", std::to_string(time)},
                        {"X-Orbit-Signature", signature}},
                       body, "application/json");
}

httplib::Result TestDevice::Submit(httplib::Client& client, const std::string& replay,
                                   long long claim, long long time) const {
    // A replay is binary, so it travels as Base64 inside the JSON. An answer other than 202, such
    // as 403 for a banned device, passes through Verdict unchanged.
    const std::string body = nlohmann::json{{"claim", claim}, {"replay", Base64(replay)}}.dump();
    return Verdict(client, Post(client, "/v1/runs", body, time));
}

// Follows the run named in each 202 answer until another status comes. Eight rounds of 25 s bound
// the waiting to about 200 s, after which a 202 may still be returned; a request that gets no
// answer ends the loop too.
httplib::Result Verdict(httplib::Client& client, httplib::Result answer) {
    // Each wait ends with the verdict or after 25 s; a run is verified well within a few.
    for (int i = 0; i < 8 && answer && answer->status == 202; ++i) {
        const std::string id = nlohmann::json::parse(answer->body)["run"];
        answer = client.Get(("/v1/runs/" + id + "?wait=25").c_str());
    }
    return answer;
}

RecordedRun RecordRun(const std::string& dir, int frames, long long seed,
                      const std::vector<std::string>& extra) {
    // The seed names the file, so runs kept in one directory need different seeds: 31 and 32 give
    // run-31.bin and run-32.bin.
    const std::string path = dir + "/run-" + std::to_string(seed) + ".bin";
    std::vector<std::string> args{
        "--headless",         "--bot",    "--frames", std::to_string(frames), "--seed",
        std::to_string(seed), "--record", path};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult r = RunGameBinary(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream f(path, std::ios::binary);
    RecordedRun run{std::string(std::istreambuf_iterator<char>(f), {}), 0};
    // stoll throws when the field does not start with a number, so a game that printed no score
    // cannot pass for one that scored 0.
    run.score = std::stoll(Field(r.LastLine(), "score"));
    // After a crash the score counts on behind the game-over panel: the run's own is the one
    // the panel showed, which the game claims. Played here, one at a time (the game's run is
    // process-wide), for the few runs that crash.
    if (Field(r.LastLine(), "crashes") != "0") {
        static std::mutex playing;
        std::lock_guard lock(playing);
        std::string error;
        EXPECT_TRUE(CatalogueTemplates::Load(error)) << error;
        run.score = CheckReplay(ParseBytes(run.bytes)).bestScore;
    }
    return run;
}

RecordedRun RecordDaily(const std::string& dir, const nlohmann::json& challenge, int frames) {
    const std::string planet = std::to_string(challenge["planet"].get<int>());
    RecordedRun run =
        RecordRun(dir, frames, challenge["seed"].get<long long>(), {"--planet", planet});
    // The game is given only the seed and the planet; the daily settings are added to the parsed
    // replay, which is then saved anew. The score stays as RecordRun found it.
    Replay replay = ParseBytes(run.bytes);
    replay.settings.push_back({"daily", challenge["date"].get<std::string>()});
    replay.settings.push_back({"daily_planet", planet});
    run.bytes = ReplayBytes(replay, dir);
    return run;
}

std::string ReplayBytes(const Replay& replay, const std::string& dir) {
    // Each call with the same directory uses this one file, so calls running at the same time need
    // a directory each.
    const std::string path = dir + "/edited.bin";
    std::string error;
    EXPECT_TRUE(SaveReplay(replay, path, error)) << error;
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Bytes that do not parse fail the test with the parser's message and give an empty Replay.
Replay ParseBytes(const std::string& bytes) {
    std::string error;
    auto replay = ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
    EXPECT_TRUE(replay) << error;
    return replay ? *replay : Replay{};
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Waits for the reply, so the server has carried the command out on return. An error reply fails
// the test, and the reply and connection are still freed.
void RedisCommand(int port, const char* command) {
    redisContext* c = redisConnect("127.0.0.1", port);
    ASSERT_TRUE(c && !c->err);
    auto* reply = static_cast<redisReply*>(redisCommand(c, command));
    EXPECT_TRUE(reply && reply->type != REDIS_REPLY_ERROR) << command;
    freeReplyObject(reply);
    redisFree(c);
}

bool AwaitText(const std::string& path, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + kStartTimeout;
    // The file is read anew each time, and one that does not exist yet reads as empty, so the wait
    // may begin before the file is there.
    while (ReadFile(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ReasonOf(const httplib::Result& result) {
    if (!result)
        return "no answer";
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, which is
    // no object and so ends as "no reason".
    const auto body = nlohmann::json::parse(result->body, nullptr, false);
    return body.is_object() && body.contains("reason") ? body["reason"].get<std::string>()
                                                       : "no reason";
}

}  // namespace orbit::test
