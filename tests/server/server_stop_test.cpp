/*
 * Checks what a running server does on two signals, for each storage. For SIGTERM, several clients
 * submit recorded runs at once, the signal is sent while they are in flight, and a second server
 * on the same storage is then asked for every run the first one accepted or gave an id. For
 * SIGHUP, the log file is renamed under the running server, and later requests must be logged to a
 * new file at the old path.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr int kRuns = 4;

json Ready(TestServer& server) {
    auto client = server.Client();
    const auto res = client.Get("/readyz");
    return res ? json::parse(res->body, nullptr, false) : json{};
}

class ServerStopTest : public ::testing::TestWithParam<StorageKind> {
protected:
    static void SetUpTestSuite() {
        runs_ = new TempDir;
        for (int i = 0; i < kRuns; ++i)
            recorded_.push_back(RecordRun(runs_->Path(), 400, 20 + i));
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
        // Without this, a second set-up in the same process, as with --gtest_repeat, would append
        // after the old runs.
        recorded_.clear();
    }

    static inline TempDir* runs_ = nullptr;
    static inline std::vector<RecordedRun> recorded_;
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
};

TEST_P(ServerStopTest, SigtermAnswersWhatIsInFlightLosesNoRunAndEndsWithinTenSeconds) {
    std::vector<TestDevice> devices;
    // Each thread writes only its own element, so no lock is needed; a status of 0 means that no
    // answer came.
    std::vector<int> statuses(kRuns, 0);
    std::vector<std::string> ids(kRuns);
    {
        // The block ends the first server's life before the second one opens the same storage.
        TestServer server(storage_, dir_.Path());
        auto client = server.Client();
        for (int i = 0; i < kRuns; ++i)
            devices.push_back(TestDevice::Register(client, "P" + std::to_string(i)));
        std::vector<std::thread> submitters;
        for (int i = 0; i < kRuns; ++i)
            submitters.emplace_back([&, i] {
                auto own = server.Client();
                const auto res = devices[i].Submit(own, recorded_[i].bytes, recorded_[i].score);
                statuses[i] = res ? res->status : 0;
                if (res)
                    ids[i] = json::parse(res->body, nullptr, false).value("run", "");
            });
        // Once a run is queued, the others are on their way or queued too.
        for (int i = 0; i < 2000 && Ready(server).value("queued", 0) == 0; ++i)
            std::this_thread::sleep_for(5ms);
        server.Process().Signal(SIGTERM);
        const auto begun = std::chrono::steady_clock::now();
        // Waits up to 20 s, twice the allowed time, so that a slow but clean exit is reported by
        // the duration check below.
        EXPECT_EQ(server.Process().Wait(20s), 0);
        EXPECT_LE(std::chrono::steady_clock::now() - begun, 10s);
        for (std::thread& t : submitters)
            t.join();
    }
    // A run is answered at once (202), then its verdict as it comes: the server stopping ends
    // the waits for it, not the runs.
    for (int i = 0; i < kRuns; ++i)
        EXPECT_TRUE(statuses[i] == 200 || statuses[i] == 202 || statuses[i] == 0)
            << "run " << i << " was answered " << statuses[i];

    TestServer again(storage_, dir_.Path(), {"--role", "api"});
    auto client = again.Client();
    const auto board = client.Get("/v1/boards/all?limit=100");
    ASSERT_TRUE(board && board->status == 200);
    std::set<std::string> ranked;
    // Copied out of the parsed document, which is a temporary: looping over a reference into it
    // would outlive it.
    const json rows = json::parse(board->body)["rows"];
    for (const json& row : rows)
        ranked.insert(row["device"].get<std::string>());
    for (int i = 0; i < kRuns; ++i) {
        // Only a 200 promises a place on the board; runs with another status pass here and are
        // looked up by id below.
        EXPECT_TRUE(statuses[i] != 200 || ranked.contains(devices[i].id))
            << "accepted run " << i << " was lost";
        // No id reached the client, so there is nothing to ask for.
        if (ids[i].empty())
            continue;
        // Either status shows that the run is still known: 202 while its verdict is awaited, 200
        // once it is there.
        const auto state = client.Get(("/v1/runs/" + ids[i]).c_str());
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->status == 200 || state->status == 202)
            << "taken run " << i << " was lost: " << state->body;
    }
}

TEST_P(ServerStopTest, SighupOpensTheLogFileAgain) {
    const std::string log = dir_.Path() + "/orbit.log";
    TestServer server(storage_, dir_.Path(), {"--log-file", log});
    auto client = server.Client();
    ASSERT_TRUE(client.Get("/healthz"));
    // The line must be in the file before the rename, or it could land in the new one and upset
    // the last checks.
    ASSERT_TRUE(AwaitText(log, "GET /healthz 200"));
    std::filesystem::rename(log, log + ".1");
    // A rename does not affect an open descriptor, so until the server reopens the path its lines
    // go on into the renamed file.
    server.Process().Signal(SIGHUP);
    // Sought at the old path, so it also shows that a new file was made there. The next request
    // waits for it, or its line might still go to the old file.
    ASSERT_TRUE(AwaitText(log, "the log file opened again"));
    ASSERT_TRUE(client.Get("/readyz"));
    EXPECT_TRUE(AwaitText(log, "GET /readyz 200"));
    EXPECT_EQ(ReadFile(log).find("GET /healthz"), std::string::npos);
    EXPECT_EQ(ReadFile(log + ".1").find("GET /readyz"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Storages, ServerStopTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
