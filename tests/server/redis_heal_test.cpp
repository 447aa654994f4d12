/*
 * Runs the server program against a real redis-server and checks how it meets weak persistence,
 * lost data and a restart. The first two tests start Redis with weaker settings and read the
 * outcome from the exit code, the log and /readyz. The fixture's tests submit one recorded run,
 * disturb Redis under the live server and then go on with the same HTTP client, so a pass means
 * that the server recovered without being restarted itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using namespace std::chrono_literals;

TEST(RedisDurabilityTest, AServerWithoutAnAppendOnlyFileIsRefusedUnlessAllowed) {
    TempDir dir;
    TestStorage storage(StorageKind::Redis, dir.Path(), {"--appendonly", "no"});
    std::vector<std::string> args{ORBIT_SERVER_BINARY, "--port",
                                  std::to_string(FreeLoopbackPort())};
    for (const std::string& a : storage.ServerArgs())
        args.push_back(a);
    ChildProcess refused(args, dir.Path() + "/refused.log");
    // The process has up to 60 s to end by itself, and its exit code of 2 must come with the
    // reason in its log.
    EXPECT_EQ(refused.Wait(60s), 2);
    EXPECT_NE(ReadFile(dir.Path() + "/refused.log").find("appendonly no"), std::string::npos);

    TestServer allowed(storage, dir.Path(), {"--allow-volatile-redis"});
    auto client = allowed.Client();
    const auto res = client.Get("/v1/boards/all");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(
        ReadFile(dir.Path() + "/server.log").find("warning redis - the redis-server keeps no"),
        std::string::npos);
    // With the flag the server counts as ready, so the weaker guarantee shows only in the body:
    // durable is false and a warning names the setting.
    const auto ready = client.Get("/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200) << "the operator chose it";
    const auto body = nlohmann::json::parse(ready->body);
    EXPECT_EQ(body["durable"], false);
    EXPECT_NE(body["warning"].get<std::string>().find("appendonly no"), std::string::npos);

    storage.StopRedis();
    // The HTTP side must still answer with Redis gone: a 503 with a JSON body, not a dropped
    // connection.
    const auto gone = client.Get("/readyz");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 503);
    EXPECT_EQ(nlohmann::json::parse(gone->body)["ready"], false);
}

TEST(RedisDurabilityTest, AnEverySecondSyncIsWarnedOf) {
    TempDir dir;
    TestStorage storage(StorageKind::Redis, dir.Path(), {"--appendfsync", "everysec"});
    TestServer server(storage, dir.Path());
    EXPECT_NE(ReadFile(dir.Path() + "/server.log").find("appendfsync everysec"), std::string::npos);
}

/// A server on a redis-server that is flushed or restarted under it keeps serving.
class RedisHealTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Recording a run is done once for the suite, and the tests share its bytes and score.
        runs_ = new TempDir;
        run_ = RecordRun(runs_->Path(), 600, 5);
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }
    void ExpectAccepted(httplib::Client& client, const TestDevice& device) {
        const auto res = device.Submit(client, run_.bytes, run_.score);
        // A fatal assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
    }

    static inline TempDir* runs_ = nullptr;
    static inline RecordedRun run_;
    // Declared before storage_, whose initializer already needs the directory's path.
    TempDir dir_;
    TestStorage storage_{StorageKind::Redis, dir_.Path()};
};

TEST_F(RedisHealTest, AFlushedServerGetsItsGroupAndScriptsAgain) {
    TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    ExpectAccepted(client, TestDevice::Register(client, "Ada"));

    // FLUSHALL drops the keys, and the stream groups with them, but not the cached Lua scripts;
    // those need SCRIPT FLUSH.
    RedisCommand(storage_.RedisPort(), "FLUSHALL");
    RedisCommand(storage_.RedisPort(), "SCRIPT FLUSH");
    // Everything was lost with the flush, the device too: the same run is new again.
    ExpectAccepted(client, TestDevice::Register(client, "Ada"));
    const auto board = client.Get("/v1/boards/all");
    ASSERT_TRUE(board);
    EXPECT_EQ(nlohmann::json::parse(board->body)["rows"].size(), 1u);
}

TEST_F(RedisHealTest, ARestartedServerCostsNoRequestAndLosesNoWrite) {
    TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    const TestDevice ada = TestDevice::Register(client, "Ada");
    ExpectAccepted(client, ada);

    storage_.RestartRedis();
    // Several reads in a row, so that a connection left broken by the restart would show as a
    // failed read, whichever read meets it.
    for (int i = 0; i < 4; ++i) {
        const auto res = client.Get("/v1/boards/all");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << "read " << i << ": " << res->body;
        EXPECT_EQ(nlohmann::json::parse(res->body)["rows"][0]["name"], "Ada");
    }
    const auto renamed = ada.Post(client, "/v1/devices/name", R"({"name":"Ada L"})");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, 200) << "the device outlived the restart: " << renamed->body;
}

}  // namespace
}  // namespace orbit::test
