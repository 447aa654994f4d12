/*
 * Drives a real server process with many concurrent clients and checks that every score it
 * acknowledged can be read back from the board. Runs are recorded once for the suite and shared by
 * both storages; worker threads submit them and note each 200 answer in a mutex-guarded map, which
 * is then compared with the board. One test lets the whole load finish while a reader polls,
 * another kills the server half way and starts a second one on the same storage. The last forks a
 * process that starts servers and dies, then waits for their ports to fall silent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

constexpr int kClients = 50;
constexpr int kRecordingThreads = 6;
// Bounds each wait separately: the retries of one client, the polling reader and the wait for the
// first acknowledged scores.
constexpr auto kDeadline = std::chrono::seconds(240);

/// Many clients at once on each storage, each with a run of its own.
class ServerLoadTest : public ::testing::TestWithParam<StorageKind> {
protected:
    // Recording happens before any server starts, so the load tests spend their time submitting.
    // The vector gets its full size first, because the threads then write to their own slots
    // without a lock and nothing may reallocate under them.
    static void SetUpTestSuite() {
        runs_ = new TempDir;
        recorded_ = new std::vector<RecordedRun>(kClients);
        std::vector<std::thread> threads;
        for (int t = 0; t < kRecordingThreads; ++t)
            threads.emplace_back([t] {
                // The threads take every sixth index: thread 1 records runs 1, 7, 13 and so on up
                // to 49. The arguments differ for each run, from 300 and 100 for the first to 888
                // and 149 for the last.
                for (int i = t; i < kClients; i += kRecordingThreads)
                    (*recorded_)[i] = RecordRun(runs_->Path(), 300 + 12 * i, 100 + i);
            });
        for (std::thread& t : threads)
            t.join();
    }
    static void TearDownTestSuite() {
        delete recorded_;
        delete runs_;
    }

    /// What the clients were told: each accepted run's device and score.
    struct Acknowledged {
        std::mutex mutex;
        std::map<std::string, long long> scores;
    };

    /// Each of `clients` registers and submits its run; an accepted answer is noted in `acked`.
    void Submit(int clients, Acknowledged& acked) {
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                // A client of its own for each thread, so that the requests really overlap instead
                // of sharing one connection object.
                auto client = server_->Client();
                const TestDevice device = TestDevice::Register(client, "Load " + std::to_string(i));
                const RecordedRun& run = (*recorded_)[i];
                // One address has at most 20 runs waiting: the others are told to come back (a
                // second later, or the same request would be signed the same).
                auto res = device.Submit(client, run.bytes, run.score);
                const auto until = std::chrono::steady_clock::now() + kDeadline;
                // Only a 429 is retried. No answer, another status or the deadline ends the loop,
                // and the run then stays out of `acked`, which the caller sees as a missing score.
                while (res && res->status == 429 && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    res = device.Submit(client, run.bytes, run.score);
                }
                if (res && res->status == 200) {
                    std::lock_guard lock(acked.mutex);
                    acked.scores[device.id] = json::parse(res->body)["score"];
                }
            });
        for (std::thread& t : threads)
            t.join();
    }

    // Runs while the fixture's members still exist, so the log can be read before its directory
    // goes.
    void TearDown() override {
        if (HasFailure())
            std::cerr << ReadFile(dir_.Path() + "/server.log");
    }

    json Board(int limit) {
        auto client = server_->Client();
        const auto res = client.Get(("/v1/boards/all?limit=" + std::to_string(limit)).c_str());
        return res && res->status == 200 ? json::parse(res->body) : json{};
    }

    /// Every acknowledged score is on the board, ranked 1, 2, 3 … by descending score.
    void ExpectOnBoard(const Acknowledged& acked) {
        // A limit of 100 leaves room for all 50 devices these tests can register.
        const json board = Board(100);
        std::map<std::string, long long> shown;
        // The largest value lets the first row pass; after it equal scores are accepted, but a
        // rise is not.
        long long previous = LLONG_MAX;
        for (size_t i = 0; i < board["rows"].size(); ++i) {
            const json& row = board["rows"][i];
            EXPECT_EQ(row["rank"], i + 1);
            EXPECT_LE(row["score"].get<long long>(), previous) << "rank " << i + 1;
            previous = row["score"];
            shown[row["device"]] = row["score"];
        }
        // Checked in one direction only: the board may hold a score whose answer never reached its
        // client, as can happen when the server is killed. A device missing from the board reads
        // as 0 here.
        for (const auto& [device, score] : acked.scores)
            EXPECT_EQ(shown[device], score) << "the acknowledged score of " << device;
    }

    static inline TempDir* runs_ = nullptr;
    static inline std::vector<RecordedRun>* recorded_ = nullptr;
    // Members are destroyed in reverse order: the server first, then its storage, then the
    // directory both were given.
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
    std::unique_ptr<TestServer> server_;
    const std::vector<std::string> unlimited_{"--rate-address", "1000000"};
};

TEST_P(ServerLoadTest, FiftyClientsAtOnceAreEachAcceptedAndRankedConsistently) {
    server_ = std::make_unique<TestServer>(storage_, dir_.Path(), unlimited_);
    Acknowledged acked;
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        auto client = server_->Client();
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        // Counts any answer, whatever its status; it shows that reads get through while runs are
        // being submitted.
        while (!done && std::chrono::steady_clock::now() < until)
            reads += client.Get("/v1/boards/all?limit=100") ? 1 : 0;
    });
    Submit(kClients, acked);
    done = true;
    reader.join();
    EXPECT_EQ(acked.scores.size(), static_cast<size_t>(kClients));
    EXPECT_GT(reads, 0);
    ExpectOnBoard(acked);
}

// Each submitter submits runs of its own, one after another, until the server stops answering:
// the kill comes while they are all at work, whatever the machine's speed. What fails once the
// server is killed is expected; before it, nothing may.
TEST_P(ServerLoadTest, AServerKilledUnderLoadLosesNoAcknowledgedScore) {
    constexpr int kSubmitters = 16;
    // Integer division: 50 / 16 gives 3 rounds, so 48 of the 50 runs are used. Submitter 0 takes
    // runs 0, 16 and 32, submitter 15 takes 15, 31 and 47.
    constexpr int kRounds = kClients / kSubmitters;  // a run is never submitted twice
    server_ = std::make_unique<TestServer>(storage_, dir_.Path(), unlimited_);
    std::vector<TestDevice> devices;
    {
        // Devices are registered before the load starts, so that a submitter's only request is the
        // submission itself and the kill cannot cut a registration.
        auto client = server_->Client();
        for (int n = 0; n < kSubmitters * kRounds; ++n)
            devices.push_back(TestDevice::Register(client, "Load " + std::to_string(n)));
    }
    Acknowledged acked;
    std::condition_variable ackedMore;
    std::atomic<bool> killed = false;
    std::atomic<int> cutOff = 0;
    std::vector<std::thread> submitters;
    for (int i = 0; i < kSubmitters; ++i)
        submitters.emplace_back([&, i] {
            auto client = server_->Client();
            for (int n = i; n < kSubmitters * kRounds; n += kSubmitters) {
                const RecordedRun& run = (*recorded_)[n];
                const auto res = devices[n].Submit(client, run.bytes, run.score);
                // `killed` is set before the kill, so a failure caused by it always finds the flag
                // true. The submitter stops at its first failure, since the later ones would meet
                // the same dead server.
                if (!res || res->status != 200) {
                    EXPECT_TRUE(killed) << (res ? res->body : "no answer");
                    ++cutOff;
                    return;
                }
                std::lock_guard lock(acked.mutex);
                acked.scores[devices[n].id] = json::parse(res->body)["score"];
                ackedMore.notify_one();
            }
        });
    {
        std::unique_lock lock(acked.mutex);
        // Waits for 4 of the 48 scores: enough to have something to lose, with most of the load
        // still to come. A time-out falls through to the count check below.
        ackedMore.wait_for(lock, kDeadline, [&] { return acked.scores.size() >= 4; });
        killed = true;
    }
    server_->Kill();
    for (std::thread& t : submitters)
        t.join();
    EXPECT_GE(acked.scores.size(), 4u);
    // At least one submitter must have been cut off; if all 48 runs had been answered, the kill
    // would have tested nothing.
    EXPECT_GT(cutOff, 0) << "killed before the load was over";
    // Started on the same storage and directory, so the board it shows rests on what outlived the
    // killed process.
    server_ = std::make_unique<TestServer>(storage_, dir_.Path(), unlimited_);
    ExpectOnBoard(acked);
}

// A server test that dies half way, by an assertion that aborts or killed by the test runner, takes
// the redis-server and the orbit-rush-server it started with it.
TEST(ServerProcessTest, TheServersATestStartedEndWithIt) {
    for (const int death : {SIGABRT, SIGKILL}) {
        SCOPED_TRACE(testing::Message() << "signal " << death);
        TempDir dir;
        int ports[2] = {};
        // Carries the two port numbers from the child to the parent, which needs them after the
        // child is dead.
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t test = fork();
        ASSERT_NE(test, -1);
        // The child leaves only by a signal or `_exit`, so no destructor of `server`, `storage` or
        // `dir` runs in it: nothing stops the servers in the ordinary way, and the directory is
        // left to the parent.
        if (test == 0) {
            close(channel[0]);
            const TestStorage storage(StorageKind::Redis, dir.Path());
            const TestServer server(storage, dir.Path());
            const std::string redis = storage.ServerArgs().back();
            // The Redis port is what follows the last colon of the last server argument: one
            // ending in ":7001" gives 7001.
            const int started[2] = {server.Port(), std::stoi(redis.substr(redis.rfind(':') + 1))};
            if (write(channel[1], started, sizeof started) != sizeof started)
                _exit(1);
            if (death == SIGABRT)
                std::abort();
            kill(getpid(), SIGKILL);
        }
        // The parent must drop its own write end, or its read could not see the end of the pipe if
        // the child died without writing.
        close(channel[1]);
        const bool told = read(channel[0], ports, sizeof ports) == sizeof ports;
        close(channel[0]);
        int status = 0;
        // Reaps the child before `told` is asserted, so a failed start leaves no zombie behind.
        ASSERT_EQ(waitpid(test, &status, 0), test);
        ASSERT_TRUE(told);
        // Proves the child died of the intended signal and not by an early exit such as
        // `_exit(1)`.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == death) << status;
        for (const int port : ports)
            EXPECT_TRUE(AwaitNoListener(port, std::chrono::seconds(20)))
                << "something still listens on " << port;
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, ServerLoadTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
