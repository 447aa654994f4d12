/*
 * Follows a submitted run from the queue to its verdict through the HTTP interface, on SQLite and
 * on Redis. A submission is answered with 202 and a run id, and a read of that id with a wait is
 * held until a verifier has recorded the result. Starting a server in the api role keeps runs
 * queued, which lets the tests count parked reads and fill the caps before a second process
 * verifies anything. Other tests look into the storage directly to see whether a replay was kept.
 */
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/net/Base64.h"
#include "server/ParkedWaits.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

std::string Body(const std::string& replay, long long claim) {
    // The replay is binary and JSON strings must be valid UTF-8, so the bytes travel as Base64.
    return json{{"claim", claim}, {"replay", Base64(replay)}}.dump();
}

/// The stored replay of the run `id`: its length, or -1 when none is kept.
long long StoredReplayLength(const TestStorage& storage, const std::string& id) {
    const std::vector<std::string> args = storage.ServerArgs();
    // The storage's server arguments tell which kind it is: --db with a file path, or otherwise an
    // address whose port follows the last colon.
    if (args[0] == "--db") {
        sqlite3* db = nullptr;
        // Stays -1 when there is no such row. A row whose replay is NULL gives 0, as SQLite reads
        // a NULL column as the integer 0.
        long long length = -1;
        sqlite3_open(args[1].c_str(), &db);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT length(replay) FROM runs WHERE id = ?", -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, std::stoll(id));
        if (sqlite3_step(s) == SQLITE_ROW)
            length = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return length;
    }
    redisContext* c = redisConnect("127.0.0.1", std::stoi(args[1].substr(args[1].rfind(':') + 1)));
    auto* r = static_cast<redisReply*>(redisCommand(c, "HSTRLEN orbit:run:%s replay", id.c_str()));
    // HSTRLEN answers 0 for a missing key or field, so -1 is left for a failed command. A caller
    // that asks whether a replay is kept should therefore test for more than 0.
    const long long length = r && r->type == REDIS_REPLY_INTEGER ? r->integer : -1;
    freeReplyObject(r);
    redisFree(c);
    return length;
}

/// The reads of a run's state parked now, as the server's metrics tell; -1 when they do not.
long long Parked(httplib::Client& client) {
    const auto res = client.Get("/metrics");
    // The newline in front ties the name to the start of a line, so a comment line that mentions
    // the metric does not match; the space behind it keeps out longer names. stoll then reads
    // digits up to the end of the line.
    const std::string_view name = "\norbit_parked_waits ";
    const size_t at = res ? res->body.find(name) : std::string::npos;
    return at == std::string::npos ? -1 : std::stoll(res->body.substr(at + name.size()));
}

class RunVerdictTest : public ::testing::TestWithParam<StorageKind> {
protected:
    static void SetUpTestSuite() {
        runs_ = new TempDir;
        run_ = RecordRun(runs_->Path(), 600, 31);
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }
    void TearDown() override {
        if (HasFailure()) {
            std::ifstream log(dir_.Path() + "/server.log");
            std::cerr << std::string(std::istreambuf_iterator<char>(log), {});
        }
    }
    /// The run on a seed of its own: another run, which an API without verifiers only queues.
    std::string OnSeed(uint64_t seed) {
        // Only the seed changes while the frames stay the same. The result is good for filling the
        // queue, not for being accepted, as the recorded play belongs to the old seed.
        Replay replay = ParseBytes(run_.bytes);
        replay.seed = seed;
        return ReplayBytes(replay, dir_.Path());
    }

    static inline TempDir* runs_ = nullptr;
    static inline RecordedRun run_;
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
};

// The submission is answered before its verdict; a read of its state waits for the verdict.
TEST_P(RunVerdictTest, ARunIsAnsweredAtOnceAndAWaitingReadGetsItsVerdict) {
    const TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    const TestDevice device = TestDevice::Register(client, "Ada");
    // Post shows the first answer itself, the 202, where the other tests use Submit and look at
    // the verdict.
    const auto queued = device.Post(client, "/v1/runs", Body(run_.bytes, run_.score));
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->status, 202) << queued->body;
    const json taken = json::parse(queued->body);
    EXPECT_EQ(taken["state"], "queued");
    const std::string path = "/v1/runs/" + taken["run"].get<std::string>();
    // 25 is the longest wait the server takes; 26 is refused further down.
    const auto verdict = client.Get((path + "?wait=25").c_str());
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->status, 200) << verdict->body;
    const json accepted = json::parse(verdict->body);
    EXPECT_EQ(accepted["state"], "accepted");
    EXPECT_EQ(accepted["score"], run_.score);
    EXPECT_EQ(accepted["rank"], 1);
    EXPECT_EQ(accepted["board"], "all");
    // Without a wait the stored verdict comes back at once, and it must be the same JSON as the
    // waiting read got.
    const auto again = client.Get(path.c_str());
    ASSERT_TRUE(again);
    EXPECT_EQ(json::parse(again->body), accepted);
    for (const char* bad : {"?wait=26", "?wait=-1", "?wait=x"})
        EXPECT_EQ(ReasonOf(client.Get((path + bad).c_str())), "bad_request") << bad;
    EXPECT_EQ(ReasonOf(client.Get("/v1/runs/12345")), "bad_request") << "an unknown run";
}

// Reads waiting for a verdict hold no thread: more of them than the server has workers wait at
// once while other requests are answered, one more than an address may park is refused, and the
// verdict, recorded by another process, answers them all.
TEST_P(RunVerdictTest, ManyReadsWaitForAVerdictOnNoThreadAndAnotherProcesssVerdictAnswersThem) {
    using server::ParkedWaits;
    // An API without a verifier cannot reach a verdict, so the reads below stay parked for as long
    // as the test needs them.
    const TestServer api(storage_, dir_.Path(), {"--role", "api"});
    auto client = api.Client();
    const TestDevice device = TestDevice::Register(client, "Ada");
    const auto queued = device.Post(client, "/v1/runs", Body(run_.bytes, run_.score));
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->status, 202) << queued->body;
    const std::string path = "/v1/runs/" + json::parse(queued->body)["run"].get<std::string>();
    // Written as raw HTTP so that many requests can be sent without blocking on an answer. The
    // empty line at the end completes the request.
    const std::string read = "GET " + path + "?wait=25 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (size_t i = 0; i < ParkedWaits::kPerAddress; ++i) {
        waiting.push_back(std::make_unique<RawClient>(api.Port()));
        ASSERT_TRUE(waiting.back()->Send(read));
    }
    const auto all = static_cast<long long>(ParkedWaits::kPerAddress);
    // Polls for about 10 s at most, 2000 times 5 ms. A failed metrics read gives -1, which is
    // below the goal, so the loop simply tries again.
    for (int i = 0; i < 2000 && Parked(client) < all; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Parked(client), all);
    for (const char* other : {"/v1/daily", "/v1/boards/all"}) {
        const auto res = client.Get(other);
        EXPECT_TRUE(res && res->status == 200) << other;
    }
    // This read comes from the same address as the parked ones, so it must be refused at once
    // instead of being parked as well.
    const auto refused = client.Get((path + "?wait=25").c_str());
    EXPECT_EQ(ReasonOf(refused), "rate_limited") << "one more than an address may park";
    EXPECT_EQ(Parked(client), all) << "the others were answered only once the waits ended";

    // A directory of its own gives the second process its own server.log. What the two processes
    // share is the storage, and the verdict travels through it.
    const std::string other = dir_.Path() + "/verifier";
    std::filesystem::create_directory(other);
    const TestServer verifier(storage_, other);
    for (const auto& c : waiting) {
        const std::string answer = c->ReadAnswer();
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_NE(answer.find("\"state\":\"accepted\""), std::string::npos) << answer;
    }
    // The answered reads must have given back their places, or the address would stay at its cap.
    EXPECT_EQ(Parked(client), 0);
}

TEST_P(RunVerdictTest, RunsWaitingAreCappedByDeviceAndByAddress) {
    // The high device rate leaves the caps on waiting runs as the reason for a refusal.
    const TestServer api(storage_, dir_.Path(), {"--role", "api", "--rate-device", "1000"});
    auto client = api.Client();
    // Raised before each use, so the first run has seed 1001 and no two runs are alike. A repeated
    // seed would be the same run again and would not fill another place.
    uint64_t seed = 1000;
    std::vector<TestDevice> devices;
    int queued = 0;
    // Three for each device, twenty for the address.
    for (int d = 0; d < 7; ++d) {
        devices.push_back(TestDevice::Register(client, "D" + std::to_string(d)));
        // Devices 0 to 5 queue three runs each, which makes 18, and device 6 queues the last two
        // of the 20.
        for (int i = 0; i < 3 && queued < 20; ++i) {
            const auto res = devices.back().Post(client, "/v1/runs", Body(OnSeed(++seed), 1));
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 202) << res->body;
            ++queued;
        }
    }
    EXPECT_EQ(ReasonOf(devices[0].Post(client, "/v1/runs", Body(OnSeed(++seed), 1))),
              "rate_limited")
        << "a fourth run of one device";
    // Device 6 has only two runs waiting and so has room under its own cap; the address, with 20,
    // has none.
    EXPECT_EQ(ReasonOf(devices[6].Post(client, "/v1/runs", Body(OnSeed(++seed), 1))),
              "rate_limited")
        << "a twenty-first run of one address";
}

// A refused run keeps no replay; the same run with another claim is verified again.
TEST_P(RunVerdictTest, AMismatchKeepsNoReplayAndTheRightClaimIsAcceptedAfterIt) {
    const TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    const TestDevice device = TestDevice::Register(client, "Ada");
    const auto wrong = device.Submit(client, run_.bytes, run_.score + 1);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(ReasonOf(wrong), "mismatch");
    const std::string id = json::parse(wrong->body)["run"];
    // None kept is -1 or 0, depending on the storage and on whether the row is there.
    EXPECT_LE(StoredReplayLength(storage_, id), 0);
    const auto right = device.Submit(client, run_.bytes, run_.score);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 200) << right->body;
    // The claim is not part of a run's identity: the corrected claim gets the same id, and the
    // refused entry turns into the accepted one.
    EXPECT_EQ(json::parse(right->body)["run"], id) << "the same run";
    EXPECT_EQ(StoredReplayLength(storage_, id), static_cast<long long>(run_.bytes.size()));
}

// The game's client sending a run again, its first answer lost: one row, and "accepted" again.
TEST_P(RunVerdictTest, TheClientSendingARunAgainIsToldItWasAcceptedAndItCountsOnce) {
    const TestServer server(storage_, dir_.Path());
    const std::string file = dir_.Path() + "/run.rpl";
    std::ofstream(file, std::ios::binary) << run_.bytes;
    // Both passes use the same data directory and so act as the same device. From another device
    // the second file would be refused as a duplicate.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto sent = RunGameBinary(
            {"--server", "http://127.0.0.1:" + std::to_string(server.Port()), "--submit", file,
             "--claim", std::to_string(run_.score), "--data-dir", dir_.Path() + "/game"});
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        EXPECT_EQ(Field(sent.LastLine(), "accepted"), "true") << sent.LastLine();
        EXPECT_EQ(Field(sent.LastLine(), "rank"), "1");
    }
    auto client = server.Client();
    const auto board = client.Get("/v1/boards/all");
    ASSERT_TRUE(board && board->status == 200);
    EXPECT_EQ(json::parse(board->body)["rows"].size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Storages, RunVerdictTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
