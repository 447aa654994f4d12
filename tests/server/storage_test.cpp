/*
 * Tests the storage interface directly, on SQLite and on Redis, and then the rate limiter and the
 * check of a run's claim. A run goes through the storage in a fixed order: it is offered and
 * queued, NextRun hands it to a named verifier, and FinishRun records the verdict. Boards, ranks,
 * replays and the run's status are then read back. A test that finishes a run has to keep this
 * order, since FinishRun takes the run that NextRun gave.
 */
#include "server/Storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/CatalogueTemplates.h"
#include "server/RateLimiter.h"
#include "server/RunCheck.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using server::BoardRow;
using server::QueuedRun;
using server::Reason;
using namespace std::chrono_literals;

constexpr const char* kDay = "daily-2031-03-14";

/// Offers a run of `device` as a daily run of `board` (or of no day, when it is empty); its id.
std::optional<std::string> Offer(server::Storage& storage, const std::string& device,
                                 const std::string& identity, long long claim,
                                 const std::string& replay, const std::string& board = "") {
    const server::Offered offered =
        storage.OfferRun({device, "127.0.0.1", identity, "", board, claim, replay}, {100, 100});
    if (offered.refused != Reason::None)
        return std::nullopt;
    return offered.id;
}

/// The storage a server's options `--db FILE` or `--redis HOST:PORT` name.
server::StorageTarget Target(const std::vector<std::string>& args) {
    // Reads just the first option and its value. The conditional below yields the chosen field
    // itself, so the value is assigned to db for --db and to redis for anything else.
    server::StorageTarget target;
    (args[0] == "--db" ? target.db : target.redis) = args[1];
    return target;
}

/// The storage as the server opens it: a SQLite file, or a redis-server of the test's own.
class StorageTest : public ::testing::TestWithParam<StorageKind> {
protected:
    void SetUp() override {
        storage_ = server::OpenStorage(Target(where_.ServerArgs()));
        for (const char* id : {"a", "b"})
            storage_->AddDevice({std::string(32, *id), std::string("Player ") + id, "00"});
    }

    /// Queues a run of `device` with a replay of its own, takes it and records `reason`, `score`.
    std::string Finish(char device, long long score, Reason reason = Reason::None) {
        // The counter gives each run its own replay and identity, so that none is taken for a
        // repeat of an earlier one. The queue must be empty on entry, as NextRun is expected to
        // return the run offered here.
        const std::string replay = "replay " + std::to_string(++runs_);
        const auto id =
            Offer(*storage_, std::string(32, device), "hash " + replay, score, replay, kDay);
        EXPECT_TRUE(id);
        const auto run = storage_->NextRun("verifier", 5s);
        EXPECT_TRUE(run);
        if (!id || !run)
            return "";
        EXPECT_EQ(run->id, *id);
        storage_->FinishRun(*run, reason, score, {});
        return replay;
    }

    /// Each board's rows as (device's letter, score), best first.
    std::vector<std::pair<char, long long>> Rows(const std::string& board) {
        std::vector<std::pair<char, long long>> rows;
        for (const BoardRow& r : storage_->Top(board, 100))
            rows.emplace_back(r.device[0], r.score);
        return rows;
    }

    // storage_ is declared last so that it is closed first, before the file or the redis-server
    // behind it goes away.
    TempDir dir_;
    TestStorage where_{GetParam(), dir_.Path()};
    std::unique_ptr<server::Storage> storage_;
    int runs_ = 0;
};

using Board = std::vector<std::pair<char, long long>>;

TEST_P(StorageTest, OnlyADevicesBetterRunReplacesItsBestOnEveryBoard) {
    // Device a ends at 1500: the 900 that follows is lower, and the 9000 is higher but carries a
    // Mismatch verdict, so neither replaces it. Device b's 1000 then ranks second, on the day's
    // board as on "all".
    Finish('a', 600);
    const std::string better = Finish('a', 1500);
    Finish('a', 900);
    Finish('a', 9000, Reason::Mismatch);
    Finish('b', 1000);
    for (const std::string board : {"all", kDay}) {
        EXPECT_EQ(Rows(board), (Board{{'a', 1500}, {'b', 1000}})) << board;
        EXPECT_EQ(storage_->ReplayAt(board, 1), better) << board << ": the best run's replay";
    }
    const std::vector<BoardRow> own = storage_->Around("all", std::string(32, 'a'), 0);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].score, 1500);
    EXPECT_EQ(own[0].rank, 1);
}

TEST_P(StorageTest, ARunTakenByOneVerifierIsNotHandedToAnotherUntilItIsFinished) {
    ASSERT_TRUE(Offer(*storage_, std::string(32, 'a'), "hash", 10, "replay"));
    // The time is how long NextRun may wait for a run. It is long where a run is expected and 200
    // ms where none is, since those calls wait it out before they return empty.
    const auto taken = storage_->NextRun("first", 5s);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(storage_->NextRun("second", 200ms)) << "handed out twice";
    EXPECT_FALSE(storage_->NextRun("first", 200ms)) << "handed out twice to the same verifier";
    storage_->FinishRun(*taken, Reason::None, 10, {});
    EXPECT_FALSE(storage_->NextRun("second", 200ms)) << "a finished run is handed out again";
    const auto outcome = storage_->Status(taken->id);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->score, 10);
    EXPECT_EQ(outcome->rank, 1);
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

// Opens a connection of its own beside those of the storage, so it waits up to 5000 ms for a lock.
// A failed ASSERT leaves this function only; the calling test goes on.
void Exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// A verdict whose write fails leaves the pooled connection out of its transaction: the next
// verdict on it commits and is seen by every other connection.
TEST(SqliteStorageTest, AFailedFinishIsRolledBackAndTheNextOneCommits) {
    TempDir dir;
    const std::string path = dir.Path() + "/server.db";
    const auto storage = server::OpenStorage(Target({"--db", path}));
    storage->AddDevice({std::string(32, 'a'), "Good", "00"});
    storage->AddDevice({std::string(32, 'f'), "Failing", "00"});
    // The trigger aborts an insert into best for a device whose id begins with f, so recording
    // that device's verdict throws and device a's does not. It is created after OpenStorage
    // because SQLite needs the table to exist.
    Exec(path,
         "CREATE TRIGGER refuse BEFORE INSERT ON best WHEN new.device LIKE 'f%' BEGIN "
         "SELECT RAISE(ABORT, 'refused by the test'); END");
    ASSERT_TRUE(Offer(*storage, std::string(32, 'f'), "one", 5, "one"));
    ASSERT_TRUE(Offer(*storage, std::string(32, 'a'), "two", 7, "two"));
    const auto failing = storage->NextRun("v", 1s);
    ASSERT_TRUE(failing);
    EXPECT_THROW(storage->FinishRun(*failing, Reason::None, 5, {}), server::StorageError);
    const auto good = storage->NextRun("v", 1s);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->device, std::string(32, 'a'));
    EXPECT_NO_THROW(storage->FinishRun(*good, Reason::None, 7, {}));

    // A second storage on the same file sees just what was committed, so work left in an open
    // transaction of the first would be missing here.
    const auto other = server::OpenStorage(Target({"--db", path}));
    const std::vector<BoardRow> top = other->Top("all", 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].device, std::string(32, 'a'));
    const auto failed = other->Status(failing->id);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->state, server::RunState::Queued) << "the failed verdict is not half written";
}

TEST(RateLimiterTest, ABucketGivesItsBurstAtOnceThenOneTokenPerShareOfTheMinute) {
    // Time is passed in, so nothing sleeps. Three requests at 100.0 empty the bucket; at 100.9 it
    // holds 0.9 of a token, too little, and at 101.0 a whole one. By 1000.0 some 899 tokens would
    // have come in, but the burst caps them at 3.
    server::RateLimiter limiter(60, 3);  // one a second, three at once
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.Take("k", 100.0)) << "request " << i << " of the burst";
    EXPECT_FALSE(limiter.Take("k", 100.0)) << "one more than the burst";
    EXPECT_TRUE(limiter.Take("other", 100.0)) << "each key has its own bucket";
    EXPECT_FALSE(limiter.Take("k", 100.9));
    EXPECT_TRUE(limiter.Take("k", 101.0));
    EXPECT_FALSE(limiter.Take("k", 101.0));
    // A long rest fills the bucket up to its burst, never past it.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.Take("k", 1000.0)) << "request " << i << " after a rest";
    EXPECT_FALSE(limiter.Take("k", 1000.0));
}

// The replay decides the score: a claim above or below it is refused, with the replayed score.
TEST(RunCheckTest, OnlyAClaimOfTheReplayedScoreIsAccepted) {
    // The run is verified in this process and not by a started server, so the test loads the
    // templates itself.
    std::string error;
    ASSERT_TRUE(CatalogueTemplates::Load(error)) << error;
    TempDir dir;
    const RecordedRun run = RecordRun(dir.Path(), 900, 3);
    ASSERT_GT(run.score, 0);
    const struct {
        long long claim;
        Reason reason;
    } cases[] = {
        {run.score, Reason::None},
        {run.score - 1, Reason::Mismatch},
        {run.score + 1, Reason::Mismatch},
        {0, Reason::Mismatch},
    };
    // The verdict carries the replayed score whatever was claimed, even for a claim of 0, so a
    // refusal can still report it.
    for (const auto& c : cases) {
        const server::RunVerdict verdict =
            server::VerifyRun(QueuedRun{"1", std::string(32, 'a'), c.claim, run.bytes, "", ""});
        EXPECT_EQ(verdict.reason, c.reason) << "claim " << c.claim << " of " << run.score;
        EXPECT_EQ(verdict.score, run.score) << "claim " << c.claim;
    }
}

}  // namespace
}  // namespace orbit::test
