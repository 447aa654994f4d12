/*
 * Checks the local game services against a real SQLite file in a temporary folder, then the
 * recording fake that other tests can put in their place. Calls that take a callback are answered
 * by Update in a later frame, never inside the call, so a test asks, steps one frame and then
 * reads the answer it caught. Scores go to a table in the same file that the key-value store uses,
 * and some tests write rows there directly to imitate other players or damage. The log is part of
 * the contract: failures are expected there with exact counts.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/LocalGameServices.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/store/KeyValueStore.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

// The SQL strings below spell this id out again, so a change here must be made there too.
constexpr const char* kBoard = "orbit.best";

/// What a services call answered, and whether it has yet.
struct Answer {
    // Empty means not answered yet, which is different from an answer of false.
    std::optional<bool> success;
    // The callback keeps a pointer to this Answer, which must therefore stay alive and in place
    // until the services have delivered.
    GameServices::Done Catch() {
        return [this](bool ok) { success = ok; };
    }
};

class LocalGameServicesTest : public test::WorldTest {
protected:
    // `path` is set in the body because `temp_` is declared after it and so does not exist yet
    // while `path` is being initialised.
    LocalGameServicesTest() { path = temp_.Path() + "/game.db"; }

    /// The services on `path`, signed in (the answer stepped through).
    std::unique_ptr<LocalGameServices> SignedIn() {
        auto services = std::make_unique<LocalGameServices>(world, path);
        // A null callback is allowed for callers that do not need the answer.
        services->Authenticate(nullptr);
        Step(*services);
        return services;
    }

    /// One frame, then the services deliver what is due.
    void Step(GameServices& services) {
        // The frame has to come first: Update delivers nothing that was asked for in the current
        // frame.
        Frames(1);
        services.Update();
    }

    // Gives false both for a refused report and for one left unanswered. The Answer is local, so
    // the single Step has to deliver it before this returns.
    bool Report(GameServices& services, long long score) {
        Answer answer;
        services.ReportScore(score, kBoard, answer.Catch());
        Step(services);
        return answer.success.value_or(false);
    }

    /// Runs SQL on the file directly, as something other than the game would.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        // SQLite allocates the message, so it must free it; on success the pointer is null, which
        // sqlite3_free accepts.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // The name the services are expected to show: the USER variable, or "Player" when it is unset
    // or empty.
    static std::string LocalName() {
        const char* user = std::getenv("USER");
        return user && *user ? user : "Player";
    }

    std::string path;

private:
    test::TempDir temp_;
};

TEST_F(LocalGameServicesTest, SignInIsAnsweredInALaterFrameNeverInsideTheCall) {
    LocalGameServices services(world, path);
    Answer answer;
    services.Authenticate(answer.Catch());
    EXPECT_FALSE(answer.success.has_value());
    services.Update();  // same frame: nothing is due yet
    EXPECT_FALSE(answer.success.has_value());
    EXPECT_FALSE(services.IsAuthenticated());
    EXPECT_EQ(services.LocalUserName(), "");

    Step(services);
    EXPECT_EQ(answer.success, std::optional<bool>(true));
    EXPECT_TRUE(services.IsAuthenticated());
    EXPECT_EQ(services.LocalUserName(), LocalName());
    EXPECT_FALSE(services.LocalUserId().empty());
    EXPECT_FALSE(services.IsUnderage());
    // A delivered answer leaves the queue, so nothing is pending any more.
    EXPECT_EQ(services.PendingAnswers(), 0u);
}

TEST_F(LocalGameServicesTest, ReportsKeepTheBestScoreOfEachPlayerInTheStoresFile) {
    // The store stays open while the services write to the same file, so the two connections have
    // to get along in both directions.
    StoreOpenResult opened = OpenSqliteStore(path, world.GetLog());
    ASSERT_TRUE(opened.store);
    opened.store->SetInt("Coin", 7);

    auto services = SignedIn();
    EXPECT_TRUE(Report(*services, 500));
    EXPECT_TRUE(Report(*services, 300));  // lower: still sent, the best stays
    Answer other;
    // A score on another board is kept apart and must not show up in the rows of `kBoard` below.
    services->ReportScore(50, "other.board", other.Catch());
    Step(*services);
    EXPECT_EQ(other.success, std::optional<bool>(true));

    // Writes through the store once more, now that the services have added their own table to its
    // file.
    opened.store->SetInt("Coin", 8);
    EXPECT_EQ(opened.store->GetInt("Coin"), 8);

    // Everything survives reopening both, and the store finds nothing wrong with the file.
    services.reset();
    opened.store.reset();
    StoreOpenResult reopened = OpenSqliteStore(path, world.GetLog());
    ASSERT_TRUE(reopened.store);
    EXPECT_TRUE(reopened.setAside.empty());
    EXPECT_EQ(reopened.store->GetInt("Coin"), 8);
    // This instance never signs in: reading the scores and recognising the local player's row work
    // without it.
    LocalGameServices again(world, path);
    const std::vector<LeaderboardRow> top = again.TopScores(kBoard, 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, LocalName());
    EXPECT_EQ(top[0].score, 500);
    EXPECT_TRUE(top[0].isLocalPlayer);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Error, ""), 0);
}

TEST_F(LocalGameServicesTest, TopScoresAreBestFirstWithOnlyTheLocalPlayerHighlighted) {
    auto services = SignedIn();
    // The values are board, player id, name and score. The table must exist by now, so this comes
    // after SignedIn. Cy's 5000 would lead the list if boards were mixed up.
    Sql("INSERT INTO leaderboard_scores VALUES ('orbit.best', 'friend:1', 'Ann', 900),"
        " ('orbit.best', 'friend:2', 'Bob', 100), ('other.board', 'friend:3', 'Cy', 5000)");
    ASSERT_TRUE(Report(*services, 500));

    const std::vector<LeaderboardRow> top = services->TopScores(kBoard, 10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "Ann");
    EXPECT_EQ(top[0].score, 900);
    EXPECT_FALSE(top[0].isLocalPlayer);
    EXPECT_EQ(top[1].score, 500);
    EXPECT_TRUE(top[1].isLocalPlayer);
    EXPECT_EQ(top[2].name, "Bob");
    EXPECT_FALSE(top[2].isLocalPlayer);
    // The limit counts rows from the top, and zero gives an empty list.
    EXPECT_EQ(services->TopScores(kBoard, 2).size(), 2u);
    EXPECT_TRUE(services->TopScores(kBoard, 0).empty());
}

TEST_F(LocalGameServicesTest, DamagedOrOutOfRangeStoredScoresAreIgnoredWithOneWarning) {
    auto services = SignedIn();
    // Seven of the nine rows must be dropped: text, a fraction, 9e999 (which overflows to
    // infinity), a negative number, one above the limit, NULL and a blob. The limit itself,
    // 1000000000000, is still valid, as is 700.
    Sql("INSERT INTO leaderboard_scores VALUES"
        " ('orbit.best', 'p:text', 'Text', 'lots'), ('orbit.best', 'p:real', 'Real', 1.5),"
        " ('orbit.best', 'p:inf', 'Inf', 9e999), ('orbit.best', 'p:neg', 'Neg', -5),"
        " ('orbit.best', 'p:big', 'Big', 1000000000001), ('orbit.best', 'p:null', 'Null', NULL),"
        " ('orbit.best', 'p:blob', 'Blob', x'00ff'), ('orbit.best', 'p:max', 'Max', 1000000000000),"
        " ('orbit.best', 'p:ok', 'Ok', 700)");

    const std::vector<LeaderboardRow> top = services->TopScores(kBoard, 20);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Max");
    EXPECT_EQ(top[1].name, "Ok");
    // A second read meets the same damaged rows, and the count below shows that it does not warn
    // again.
    services->TopScores(kBoard, 20);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "damaged"), 1);
    EXPECT_TRUE(world.GetLog().Has(
        LogLevel::Warning, "services: ignored 7 damaged score(s) on leaderboard \"orbit.best\""));
}

TEST_F(LocalGameServicesTest, ADamagedOwnScoreIsNeverLoadedAndTheNextReportReplacesIt) {
    auto services = SignedIn();
    // The row is filed under the player's own id, so it stands exactly where the next report has
    // to write.
    Sql("INSERT INTO leaderboard_scores VALUES ('orbit.best', '" + services->LocalUserId() +
        "', 'me', 'junk')");

    std::shared_ptr<Leaderboard> board = services->CreateLeaderboard();
    board->SetId(kBoard);
    Answer loaded;
    board->LoadScores(loaded.Catch());
    EXPECT_FALSE(loaded.success.has_value());
    Step(*services);
    // Loading succeeds even though the stored value is unusable; the damage shows only as a
    // missing score.
    EXPECT_EQ(loaded.success, std::optional<bool>(true));
    EXPECT_FALSE(board->LocalUserScore().has_value());

    // SQLite orders text above any number, so a plain "keep the larger" would hold on to 'junk'.
    // The report of 10 has to win all the same.
    ASSERT_TRUE(Report(*services, 10));
    board->LoadScores(nullptr);
    Step(*services);
    EXPECT_EQ(board->LocalUserScore(), std::optional<long long>(10));
}

TEST_F(LocalGameServicesTest, ANewBoardKnowsNoScoreUntilLoaded) {
    auto services = SignedIn();
    ASSERT_TRUE(Report(*services, 1234));
    std::shared_ptr<Leaderboard> board = services->CreateLeaderboard();
    board->SetId(kBoard);
    // The board does not look into the file by itself: the score is there already, but stays
    // unknown until a load has been delivered.
    EXPECT_FALSE(board->LocalUserScore().has_value());
    board->LoadScores(nullptr);
    Step(*services);
    EXPECT_EQ(board->LocalUserScore(), std::optional<long long>(1234));
}

TEST_F(LocalGameServicesTest, AReportWhileSignedOutIsAttemptedAndFailsOnlyInTheAnswerAndTheLog) {
    LocalGameServices services(world, path);
    Answer answer;
    services.ReportScore(900, kBoard, answer.Catch());
    // Even a report that is bound to fail is answered later, so callers can rely on one order of
    // events.
    EXPECT_FALSE(answer.success.has_value());
    Step(services);
    EXPECT_EQ(answer.success, std::optional<bool>(false));
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "services: not signed in"), 1);
    EXPECT_TRUE(services.TopScores(kBoard, 10).empty());

    // Signing in later makes the next report go through; nothing was kept for a retry.
    services.Authenticate(nullptr);
    Step(services);
    EXPECT_TRUE(Report(services, 400));
    // Guards the index below; 400 there, not the higher 900, shows that the failed report left
    // nothing behind.
    ASSERT_EQ(services.TopScores(kBoard, 10).size(), 1u);
    EXPECT_EQ(services.TopScores(kBoard, 10)[0].score, 400);
}

TEST_F(LocalGameServicesTest, ScoresOutOfRangeAreNotReported) {
    auto services = SignedIn();
    EXPECT_FALSE(Report(*services, -5000));
    // The limit is inclusive: one above it is refused, the limit itself is accepted. With the
    // negative score that makes two warnings.
    EXPECT_FALSE(Report(*services, LocalGameServices::kMaxScore + 1));
    EXPECT_TRUE(Report(*services, LocalGameServices::kMaxScore));
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "out of range"), 2);
}

TEST_F(LocalGameServicesTest, AFileThatCannotBeOpenedIsLoggedAndEveryReportFails) {
    // Folders cannot be created under /proc, whatever rights the test runs with. The path must
    // change before SignedIn, which hands it to the services.
    path = "/proc/no-such-folder/game.db";
    auto services = SignedIn();
    EXPECT_EQ(world.GetLog().Count(LogLevel::Error, "services: cannot open the score table"), 1);
    // The services stay usable without their file: reports are answered with false and the list is
    // empty.
    EXPECT_FALSE(Report(*services, 10));
    EXPECT_TRUE(services->TopScores(kBoard, 10).empty());
}

TEST_F(LocalGameServicesTest, TheLeaderboardScreenIsTheGamesOwnAndItsAbsenceIsLoggedOnce) {
    LocalGameServices services(world, path);
    services.ShowLeaderboardUI(kBoard);
    // Asked twice without a screen, the services warn once. After a screen is set, the next call
    // reaches it with the board's id.
    services.ShowLeaderboardUI(kBoard);
    EXPECT_EQ(
        world.GetLog().Count(LogLevel::Warning, "services: the game has no leaderboard screen"), 1);
    std::vector<std::string> opened;
    services.SetLeaderboardScreen([&](const std::string& id) { opened.push_back(id); });
    services.ShowLeaderboardUI(kBoard);
    EXPECT_EQ(opened, std::vector<std::string>{kBoard});
}

TEST_F(LocalGameServicesTest, AnAnswerThatAsksAgainIsAnsweredInTheFrameAfter) {
    LocalGameServices services(world, path);
    Answer second;
    // The second request is made while Update is delivering the first. It must wait for the next
    // frame, or an answer that asks again could keep a single Update busy forever.
    services.Authenticate([&](bool) { services.Authenticate(second.Catch()); });
    Step(services);
    EXPECT_FALSE(second.success.has_value());
    Step(services);
    EXPECT_EQ(second.success, std::optional<bool>(true));
}

using RecordingGameServicesTest = test::WorldTest;

TEST_F(RecordingGameServicesTest, RecordsTheGamesCallsAndAnswersAsTheTestChoosesInALaterFrame) {
    // `fake` and `services` are the same installed object: the game's calls go through the
    // interface, while the test sets the outcomes and reads the records on the fake.
    RecordingGameServices& fake = RecordingGameServices::Install(world);
    GameServices& services = world.System<GameServices>();
    fake.authenticateSucceeds = false;
    fake.reportSucceeds = false;
    fake.boardScore = 4200;

    Answer signedIn;
    Answer reported;
    services.Authenticate(signedIn.Catch());
    services.ReportScore(77, kBoard, reported.Catch());
    std::shared_ptr<Leaderboard> board = services.CreateLeaderboard();
    // Unlike a local board, the fake's has its score at once, without a load.
    EXPECT_EQ(board->LocalUserScore(), std::optional<long long>(4200));
    EXPECT_FALSE(signedIn.success.has_value());
    EXPECT_FALSE(reported.success.has_value());

    // The fake keeps the rule of the real services that answers come in a later frame, so code
    // tested with it meets the same timing.
    Frames(1);
    services.Update();
    EXPECT_EQ(signedIn.success, std::optional<bool>(false));
    EXPECT_EQ(reported.success, std::optional<bool>(false));
    EXPECT_FALSE(services.IsAuthenticated());
    EXPECT_EQ(fake.authenticateCalls, 1);
    ASSERT_EQ(fake.reports.size(), 1u);
    EXPECT_EQ(fake.reports[0].score, 77);
    EXPECT_EQ(fake.reports[0].leaderboardId, kBoard);

    services.ShowLeaderboardUI(kBoard);
    EXPECT_EQ(fake.shownLeaderboards, std::vector<std::string>{kBoard});
}

}  // namespace
}  // namespace orbit
