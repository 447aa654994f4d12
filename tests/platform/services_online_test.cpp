/*
 * Runs the online services against a local leaderboard server and an SQLite file in a temporary
 * directory. A test starts a server, installs services for its address with Start, signs in, then
 * queues runs or loads boards and steps frames with Until, because answers arrive in later frames.
 * The database outlives the services, so a second Start on the same path stands for a restart of
 * the game. Tests also open that file themselves with Text and Sql, to inspect the queue or to
 * make a waiting run due.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/store/KeyValueStore.h"
#include "tests/support/LeaderboardServer.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class OnlineGameServicesTest : public test::WorldTest {
protected:
    // The path is set in the body because temp_ is declared after it: in the initialiser list the
    // directory would not exist yet, while in the body all members do.
    OnlineGameServicesTest() { path = temp_.Path() + "/game.db"; }

    /// Fresh services on `path` for `url`, installed in the world (as after a restart).
    void Start(const std::string& url) {
        world.SetSystem<GameServices>(
            std::make_unique<OnlineGameServices>(world, url, path, HttpClient::Make()));
    }
    // Looks the services up anew on each call, since Start replaces them. The cast relies on Start
    // having installed an OnlineGameServices first.
    OnlineGameServices& Services() {
        return static_cast<OnlineGameServices&>(*world.FindSystem<GameServices>());
    }

    /// Steps frames until `done` holds, for at most five seconds of the machine's time.
    bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first frame, so nothing is stepped if it already
        // holds, and once more after the loop, so success in the very last frame still counts. It
        // may be called many times and should change nothing itself.
        while (!done() && std::chrono::steady_clock::now() < end) {
            Frames(1);
            // Gives the server and the network real time to move on; stepping frames alone would
            // just spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // False means either a refusal or no answer within the time limit; the optional keeps the two
    // apart while waiting, so a quick refusal ends the wait at once.
    bool SignIn() {
        std::optional<bool> answer;
        Services().Authenticate([&](bool ok) { answer = ok; });
        return Until([&] { return answer.has_value(); }) && *answer;
    }

    /// The first column of the first row `sql` gives, as text; every statement runs.
    std::string Text(const std::string& sql) {
        // Uses a connection of its own, so it sees what the services have committed to the file.
        // NULL comes back as "0", and a statement without rows leaves the value empty, which Sql
        // reports as -1. A count of 0 therefore differs from no row at all.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        std::string value;
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int, char** row, char**) {
                *static_cast<std::string*>(out) = row[0] ? row[0] : "0";
                return 0;
            },
            &value, nullptr);
        sqlite3_close(db);
        return value;
    }
    int Sql(const std::string& sql) {
        const std::string value = Text(sql);
        return value.empty() ? -1 : std::atoi(value.c_str());
    }

    static std::vector<uint8_t> Replay(const std::string& text) {
        return {text.begin(), text.end()};
    }

    std::string path;

private:
    test::TempDir temp_;
};

TEST_F(OnlineGameServicesTest, ADeviceRegistersOnceAndItsPrivateKeyStaysOutOfTheStoreAndTheLog) {
    test::LeaderboardServer server;
    StoreOpenResult store = OpenSqliteStore(path, world.GetLog());
    ASSERT_TRUE(store.store);
    Start(server.Url());
    ASSERT_TRUE(SignIn());
    const std::string id = Services().LocalUserId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(SignIn());
    Start(server.Url());  // a restart
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(Services().LocalUserId(), id);
    // Three sign-ins, one of them after a restart, and still a single registration: the identity
    // is read back from the file.
    EXPECT_EQ(server.Registrations(), 1);

    EXPECT_TRUE(store.store->Entries().empty());  // replays carry the store: no key there
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string key = Text("SELECT private_key FROM online_keys");
    EXPECT_EQ(key.size(), 64u);
    for (const LogLine& line : world.GetLog().Lines()) {
        EXPECT_EQ(line.text.find(id), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    }
}

// A saved game from before kept a secret the server gave, which servers no longer take.
TEST_F(OnlineGameServicesTest, ASavedGameFromBeforeRegistersAKeyPairAndSendsItsQueuedRunsOnce) {
    test::LeaderboardServer server;
    {
        StoreOpenResult store = OpenSqliteStore(path, world.GetLog());
        ASSERT_TRUE(store.store);
        store.store->SetInt("Coin", 1234);
        store.store->SetFloat("HighScore", 987.0f);
        store.store->SetInt("Reduce motion", 1);
    }
    const std::string oldId(32, 'c');
    // Builds the old layout by hand: a device with a secret, and two runs already in the queue.
    // The rows carry this server's own address, so that they belong to the server the services are
    // started for.
    Sql("CREATE TABLE online_devices (server TEXT PRIMARY KEY NOT NULL, device TEXT NOT NULL,"
        " secret TEXT NOT NULL);"
        "CREATE TABLE online_runs (id INTEGER PRIMARY KEY AUTOINCREMENT, server TEXT NOT NULL,"
        " claim INTEGER NOT NULL, replay BLOB NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,"
        " next_try INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO online_devices VALUES ('" +
        server.Url() + "', '" + oldId + "', '" + std::string(64, 'd') +
        "');"
        "INSERT INTO online_runs (server, claim, replay) VALUES ('" +
        server.Url() + "', 10, 'old one'), ('" + server.Url() + "', 20, 'old two')");
    // Has to be set before Start, as the queued runs may go out as soon as the device has signed
    // in.
    server.AnswerRuns(422, "mismatch");  // claimed as runs of before claimed
    Start(server.Url());
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(server.Registrations(), 1);
    EXPECT_NE(Services().LocalUserId(), oldId);
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name = 'online_devices'"), 0);
    // An empty queue and no request under way together mean that both answers have been dealt
    // with, so the counts below are final.
    ASSERT_TRUE(Until([&] { return Services().QueuedRuns() == 0 && !Services().Sending(); }));
    EXPECT_EQ(server.RunRequests(), 2);
    EXPECT_EQ(server.Unauthorised(), 0) << "sent under the new key";
    EXPECT_EQ(Services().GetCounts().refused, 2);
    int lines = 0;
    for (const LogLine& line : world.GetLog().Lines())
        lines += line.text.find("refused a run") != std::string::npos;
    EXPECT_EQ(lines, 2);

    // Opened again to show that the coins, score and setting saved beforehand came through the
    // change of tables.
    StoreOpenResult store = OpenSqliteStore(path, world.GetLog());
    ASSERT_TRUE(store.store);
    EXPECT_EQ(store.store->GetInt("Coin"), 1234);
    EXPECT_EQ(store.store->GetFloat("HighScore"), 987.0f);
    EXPECT_EQ(store.store->GetInt("Reduce motion"), 1);
}

TEST_F(OnlineGameServicesTest, ARunQueuedOfflineSurvivesARestartAndIsAcceptedOnceTheServerIsUp) {
    test::LeaderboardServer server;
    Start(server.Url());
    ASSERT_TRUE(SignIn());
    server.GoDown();
    Start(server.Url());
    ASSERT_TRUE(SignIn());  // the device is kept: no server needed
    Services().QueueRun(1234, Replay("run one"));
    // The attempt is counted in the file once the send has failed. The run stays queued, and
    // counts as submitted although no server took it.
    ASSERT_TRUE(Until([&] { return Sql("SELECT attempts FROM online_runs") == 1; }));
    EXPECT_EQ(Services().GetCounts().submitted, 1);
    EXPECT_EQ(Services().QueuedRuns(), 1);
    // It waits before the next try, longer with each.
    EXPECT_GE(Sql("SELECT next_try - strftime('%s','now') FROM online_runs"), 1);

    server.ComeBack();
    Start(server.Url());  // a restart, and the wait is over
    // The wait is kept in the database, so a restart alone does not end it. Zero makes the run due
    // at once, and the test need not sit the wait out.
    Sql("UPDATE online_runs SET next_try = 0");
    ASSERT_TRUE(Until([&] { return Services().GetCounts().accepted == 1; }));
    ASSERT_EQ(server.Accepted().size(), 1u);
    EXPECT_EQ(server.Accepted()[0].claim, 1234);
    EXPECT_EQ(server.Accepted()[0].replay, "run one");
    EXPECT_EQ(Services().QueuedRuns(), 0);
    EXPECT_EQ(server.Unauthorised(), 0);
}

TEST_F(OnlineGameServicesTest, FramesGoOnWhileTheServerTakesItsTime) {
    test::LeaderboardServer server;
    Start(server.Url());
    ASSERT_TRUE(SignIn());
    server.HoldRuns(true);
    Services().QueueRun(42, Replay("slow"));
    // Waits until the request has reached the server; before that, the frames below would prove
    // nothing about a held answer.
    ASSERT_TRUE(Until([&] { return server.RunRequests() == 1; }));
    // A frame that waited for the answer would sit out the hold, and find the run accepted.
    Frames(120);
    EXPECT_TRUE(Services().Sending());
    EXPECT_EQ(Services().GetCounts().accepted, 0);
    server.HoldRuns(false);
    ASSERT_TRUE(Until([&] { return Services().GetCounts().accepted == 1; }));
}

TEST_F(OnlineGameServicesTest, RefusalsAreFinalWhileTooManyRequestsAndFaultsAreTriedAgain) {
    struct Case {
        int status;
        const char* reason;
        bool kept;
    };
    // All cases share one database file, but each gets a server and services of its own, so the
    // counts start from zero: a refused run gives refused = 1 and an empty queue, a kept one
    // refused = 0 and a queue of 1.
    for (const Case& c :
         {Case{422, "mismatch", false}, Case{409, "duplicate", false},
          Case{413, "too_large", false}, Case{429, "rate_limited", true}, Case{503, "", true}}) {
        SCOPED_TRACE(c.status);
        test::LeaderboardServer server;
        server.AnswerRuns(c.status, c.reason);
        Start(server.Url());
        ASSERT_TRUE(SignIn());
        Services().QueueRun(10, Replay("a run"));
        // One request seen by the server is not enough: its answer must also have been handled
        // before the queue is looked at.
        ASSERT_TRUE(Until([&] { return server.RunRequests() == 1 && !Services().Sending(); }));
        EXPECT_EQ(Services().QueuedRuns(), c.kept ? 1 : 0);
        EXPECT_EQ(Services().GetCounts().refused, c.kept ? 0 : 1);
        // Removes a run that was kept, so that the one from 429 is not still in the file during
        // the case for 503.
        Sql("DELETE FROM online_runs");
    }
}

TEST_F(OnlineGameServicesTest, AClockTheServerRefusesIsCorrectedFromItsAnswer) {
    test::LeaderboardServer server;
    server.SetClockOffset(3600);
    Start(server.Url());
    ASSERT_TRUE(SignIn());
    Services().QueueRun(77, Replay("late clock"));
    // The first try is turned down because of the clock, yet this is no final refusal: the run
    // stays in the queue. The second try goes through, and the unauthorised count staying at 1
    // shows that it carried a corrected time.
    ASSERT_TRUE(Until([&] { return server.Unauthorised() == 1 && !Services().Sending(); }));
    EXPECT_EQ(Services().QueuedRuns(), 1);
    Sql("UPDATE online_runs SET next_try = 0");
    ASSERT_TRUE(Until([&] { return Services().GetCounts().accepted == 1; }));
    EXPECT_EQ(Services().GetCounts().refused, 0);
    EXPECT_EQ(server.Unauthorised(), 1);
}

TEST_F(OnlineGameServicesTest, TheBoardShowsTheTopRowsAndTheOwnRankOrSaysOffline) {
    std::optional<GameServices::BoardView> view;
    auto load = [&] {
        // Cleared first, or the view from the load before would end the wait at once.
        view.reset();
        Services().LoadTopScores("orbit_rush_high_scores", 10,
                                 [&](GameServices::BoardView v) { view = std::move(v); });
        return Until([&] { return view.has_value(); });
    };
    test::LeaderboardServer server;
    Start(server.Url());
    ASSERT_TRUE(SignIn());
    Services().QueueRun(500, Replay("first"));
    Services().QueueRun(300, Replay("second"));
    ASSERT_TRUE(Until([&] { return Services().GetCounts().accepted == 2; }));
    ASSERT_TRUE(load());
    EXPECT_FALSE(view->offline);
    // The runs of 500 and 300 come from the same device, so one row is left, with the higher
    // score.
    ASSERT_EQ(view->rows.size(), 1u);  // each device's best
    EXPECT_EQ(view->rows[0].score, 500);
    EXPECT_TRUE(view->rows[0].isLocalPlayer);
    EXPECT_EQ(view->localRank, 1);
    server.GoDown();
    // Being offline is an answer too: the callback still runs, with the flag set and no rows.
    ASSERT_TRUE(load());
    EXPECT_TRUE(view->offline);
    EXPECT_TRUE(view->rows.empty());
}

TEST_F(OnlineGameServicesTest, TodaysChallengeComesInALaterFrameOrNothingWhenItCannotBeFetched) {
    using Daily = std::optional<GameServices::ServedDaily>;
    // Two optionals in one: the outer is empty until the callback has run, the inner is empty when
    // there is no challenge to give. Hence the check of answer for having been called, and of
    // *answer for the content.
    std::optional<Daily> answer;
    auto load = [&] {
        answer.reset();
        Services().LoadDaily([&](Daily d) { answer = std::move(d); });
        EXPECT_FALSE(answer) << "never inside the call";
        return Until([&] { return answer.has_value(); });
    };
    test::LeaderboardServer server;
    Start(server.Url());
    EXPECT_TRUE(Services().HasServer());
    auto warnings = [&] {
        int n = 0;
        for (const LogLine& line : world.GetLog().Lines())
            n += line.text.find("today's challenge") != std::string::npos;
        return n;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(load());
        EXPECT_FALSE(*answer) << "the server has no day to tell";
    }
    EXPECT_EQ(warnings(), 1) << "said once while it lasts";
    server.ServeDaily(
        R"({"date":"2026-12-25","seed":99,"planet":2,"board":"daily-2026-12-25","ends":1798243200})");
    ASSERT_TRUE(load());
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->seed, 99u);
    server.GoDown();
    ASSERT_TRUE(load());
    EXPECT_FALSE(*answer);
    // The success in between ended the first spell of failures, so the next failure is logged
    // again: 1 + 1 = 2.
    EXPECT_EQ(warnings(), 2);
}

}  // namespace
}  // namespace orbit
