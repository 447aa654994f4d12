#include <gtest/gtest.h>

#include <atomic>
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
constexpr auto kDeadline = std::chrono::seconds(240);

/// Many clients at once on each storage, each with a run of its own.
class ServerLoadTest : public ::testing::TestWithParam<StorageKind> {
protected:
    static void SetUpTestSuite() {
        runs_ = new TempDir;
        recorded_ = new std::vector<RecordedRun>(kClients);
        std::vector<std::thread> threads;
        for (int t = 0; t < kRecordingThreads; ++t)
            threads.emplace_back([t] {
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
                auto client = server_->Client();
                const TestDevice device = TestDevice::Register(client, "Load " + std::to_string(i));
                const RecordedRun& run = (*recorded_)[i];
                const auto res = device.Submit(client, run.bytes, run.score);
                if (res && res->status == 200) {
                    std::lock_guard lock(acked.mutex);
                    acked.scores[device.id] = json::parse(res->body)["score"];
                }
            });
        for (std::thread& t : threads)
            t.join();
    }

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
        const json board = Board(100);
        std::map<std::string, long long> shown;
        long long previous = LLONG_MAX;
        for (size_t i = 0; i < board["rows"].size(); ++i) {
            const json& row = board["rows"][i];
            EXPECT_EQ(row["rank"], i + 1);
            EXPECT_LE(row["score"].get<long long>(), previous) << "rank " << i + 1;
            previous = row["score"];
            shown[row["device"]] = row["score"];
        }
        for (const auto& [device, score] : acked.scores)
            EXPECT_EQ(shown[device], score) << "the acknowledged score of " << device;
    }

    static inline TempDir* runs_ = nullptr;
    static inline std::vector<RecordedRun>* recorded_ = nullptr;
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

TEST_P(ServerLoadTest, AServerKilledUnderLoadLosesNoAcknowledgedScore) {
    constexpr int kSubmitters = 16;
    server_ = std::make_unique<TestServer>(storage_, dir_.Path(), unlimited_);
    Acknowledged acked;
    std::thread load([&] { Submit(kSubmitters, acked); });
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        {
            std::lock_guard lock(acked.mutex);
            if (acked.scores.size() >= 4 || std::chrono::steady_clock::now() > until)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server_->Kill();
    load.join();
    EXPECT_GE(acked.scores.size(), 4u);
    EXPECT_LT(acked.scores.size(), static_cast<size_t>(kSubmitters)) << "killed before the end";
    server_ = std::make_unique<TestServer>(storage_, dir_.Path(), unlimited_);
    ExpectOnBoard(acked);
}

INSTANTIATE_TEST_SUITE_P(Storages, ServerLoadTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
