/*
 * Drives the game binary as a child process against a leaderboard server held by the test, and
 * compares two views of a session: the JSON summary on the child's last line and the runs the
 * server lists in Accepted(). Every test has its own server and temporary folder, so counts start
 * from nothing. Inside a test the folder is shared on purpose: a later child with the same
 * --data-dir finds the runs, device and settings kept in orbit-rush.db. GoDown and ComeBack are
 * called between children and decide which session can deliver.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

#include "tests/support/LeaderboardServer.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

TEST(OnlineRunTest, ABotSessionSubmitsEachRunAsAReplayThatPlaysAloneToItsClaim) {
    test::LeaderboardServer server;
    TempDir data;
    const auto session =
        RunGameBinary({"--server", server.Url(), "--headless", "--scene", "Menu 1", "--bot",
                       "--frames", "10800", "--seed", "3", "--data-dir", data.Path()});
    ASSERT_EQ(session.exitCode, 0) << session.err;
    const std::string json = session.LastLine();
    // A copy, taken before the loop: the submissions below go to the same server, and the loop
    // must cover the session's runs alone.
    const auto runs = server.Accepted();
    ASSERT_GE(runs.size(), 2u) << json;
    EXPECT_EQ(Field(json, "submitted"), std::to_string(runs.size())) << json;
    EXPECT_EQ(Field(json, "accepted"), std::to_string(runs.size()));
    EXPECT_EQ(Field(json, "refused"), "0");
    EXPECT_EQ(server.Unauthorised(), 0);

    // Each run, played alone from its own scene load as the server plays it, verifies; it
    // claims its game-over panel's score, which is what the replay plays to.
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string file = data.Path() + "/run" + std::to_string(i) + ".rpl";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the child opens it.
        std::ofstream(file, std::ios::binary) << runs[i].replay;
        const auto replayed = RunGameBinary({"--headless", "--replay", file});
        ASSERT_EQ(replayed.exitCode, 0) << replayed.err << replayed.out;
        const std::string played = replayed.LastLine();
        EXPECT_EQ(Field(played, "replay_verified"), "true") << played;
        // No --claim is given, so the claim printed is the one the game takes from the replay. The
        // separate folder keeps this submission out of the session's saved game.
        const auto submitted = RunGameBinary(
            {"--server", server.Url(), "--submit", file, "--data-dir", data.Path() + "/submit"});
        EXPECT_EQ(Field(submitted.LastLine(), "claim"), std::to_string(runs[i].claim))
            << submitted.LastLine();
        // Two zeros would also match above, and prove nothing about the score.
        EXPECT_GT(runs[i].claim, 0);
    }
}

TEST(OnlineRunTest, RunsPlayedOfflineWaitInTheSavedGameForTheNextSession) {
    test::LeaderboardServer server;
    TempDir data;
    const std::vector<std::string> session = {"--server", server.Url(), "--headless", "--bot",
                                              "--frames", "1500",       "--data-dir", data.Path()};
    server.GoDown();
    const auto offline = RunGameBinary(session);
    ASSERT_EQ(offline.exitCode, 0) << offline.err;
    EXPECT_EQ(Field(offline.LastLine(), "accepted"), "0");
    EXPECT_TRUE(server.Accepted().empty());

    server.ComeBack();
    const auto online = RunGameBinary(session);
    ASSERT_EQ(online.exitCode, 0) << online.err;
    // This session's runs, and those kept from the last.
    EXPECT_GE(server.Accepted().size(), 2u);
    // The count takes in the kept runs too: with one run kept offline and one played now, both
    // sides must say 2.
    EXPECT_EQ(Field(online.LastLine(), "accepted"), std::to_string(server.Accepted().size()))
        << online.LastLine();
}

TEST(OnlineRunTest, ARunKeptWhenTheGameIsKilledIsSubmittedByTheNextSession) {
    test::LeaderboardServer server;
    TempDir data;
    server.GoDown();
    const std::string db = data.Path() + "/orbit-rush.db";
    // Polls the database while the game may be writing it. A file or table that does not exist yet
    // leaves the count at 0, so the polling goes on, and the read-only open cannot create the file
    // ahead of the game.
    auto runsKept = [&] {
        sqlite3* handle = nullptr;
        int runs = 0;
        if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                handle, "SELECT count(*) FROM online_runs",
                [](void* out, int, char** row, char**) {
                    *static_cast<int*>(out) = std::atoi(row[0]);
                    // Zero lets sqlite3_exec go on; any other value would abort the query with an
                    // error.
                    return 0;
                },
                &runs, nullptr);
        // Needed after a failed open as well, since SQLite usually hands back a handle even then.
        // Closing a null handle does nothing.
        sqlite3_close(handle);
        return runs;
    };
    const auto killed = test::RunGameBinaryUntil(
        {"--server", server.Url(), "--headless", "--bot", "--frames", "100000", "--data-dir",
         data.Path()},
        [&] { return runsKept() > 0; }, 120);
    EXPECT_EQ(killed.exitCode, -1) << "killed as soon as a run was kept";
    // Counted again with the child gone: the row has to be on disk, not just seen while the game
    // ran.
    ASSERT_GE(runsKept(), 1);

    server.ComeBack();
    // One frame and no bot leave this session next to nothing to claim, so a larger claim must
    // come from the kept run.
    const auto next = RunGameBinary(
        {"--server", server.Url(), "--headless", "--frames", "1", "--data-dir", data.Path()});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    ASSERT_GE(server.Accepted().size(), 1u);
    EXPECT_GT(server.Accepted()[0].claim, 1) << "the killed session's run, not the one-frame one";
    EXPECT_EQ(Field(next.LastLine(), "accepted"), std::to_string(server.Accepted().size()));
}

TEST(OnlineRunTest, SubmitPrintsTheServersAnswerAndSucceedsOnlyWhenAccepted) {
    test::LeaderboardServer server;
    TempDir data;
    const std::string file = data.Path() + "/run.rpl";
    ASSERT_EQ(RunGameBinary({"--headless", "--bot", "--frames", "900", "--record", file}).exitCode,
              0);
    const auto own =
        RunGameBinary({"--server", server.Url(), "--submit", file, "--data-dir", data.Path()});
    EXPECT_EQ(own.exitCode, 0) << own.err << own.out;
    EXPECT_EQ(Field(own.LastLine(), "accepted"), "true") << own.LastLine();
    EXPECT_EQ(Field(own.LastLine(), "rank"), "1");
    ASSERT_EQ(server.Accepted().size(), 1u);
    EXPECT_GT(server.Accepted()[0].claim, 0);
    // A claim of nothing is a claim, not the replay's own score.
    const auto nothing = RunGameBinary(
        {"--server", server.Url(), "--submit", file, "--claim", "0", "--data-dir", data.Path()});
    EXPECT_EQ(nothing.exitCode, 0) << nothing.err;
    EXPECT_EQ(Field(nothing.LastLine(), "claim"), "0") << nothing.LastLine();
    ASSERT_EQ(server.Accepted().size(), 2u);
    // Checked at the server as well as in the printed line. The first submission showed that the
    // replay's own score is above 0, so a zero taken for "no claim given" would show up here.
    EXPECT_EQ(server.Accepted()[1].claim, 0);

    server.AnswerRuns(422, "mismatch");
    const auto refused = RunGameBinary({"--server", server.Url(), "--submit", file, "--claim",
                                        "999999", "--data-dir", data.Path()});
    // A refusal by the server exits with 1, while the command line errors in the next test exit
    // with 2.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(Field(refused.LastLine(), "accepted"), "false");
    // Field gives the raw JSON value, so a string keeps its quotes.
    EXPECT_EQ(Field(refused.LastLine(), "reason"), "\"mismatch\"");
    // Three processes have submitted by now, and sharing one data folder they registered once.
    EXPECT_EQ(server.Registrations(), 1) << "the device is kept in the saved game";
}

TEST(OnlineRunTest, OnlineCommandLinesAreCheckedAndTheSavedGamesServerUrlServes) {
    TempDir data;
    const std::string file = data.Path() + "/run.rpl";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The last case depends on its place in the test: the folder holds no ServerUrl yet. Its
    // run.rpl is never written either, so the missing server has to be reported rather than the
    // missing file.
    const Case cases[] = {
        {{"--server", "127.0.0.1:8787"}, "--server needs an http:// or https:// URL"},
        {{"--server", "http://host/?x=1"}, "--server needs an http:// or https:// URL"},
        {{"--claim", "5"}, "--claim goes with --submit"},
        {{"--submit", file, "--claim", "-3"}, "--claim needs a whole number"},
        {{"--server", "http://127.0.0.1:1", "--record", file}, "takes no --record"},
        {{"--submit", file, "--claim", "1", "--data-dir", data.Path()}, "--submit needs a server"},
    };
    for (const Case& c : cases) {
        const auto r = RunGameBinary(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }

    test::LeaderboardServer server;
    // Lets the game create its own database first, so that the settings table is added to a real
    // saved game.
    ASSERT_EQ(RunGameBinary({"--headless", "--frames", "1", "--data-dir", data.Path()}).exitCode,
              0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data.Path() + "/orbit-rush.db").c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE online_settings (name TEXT PRIMARY KEY NOT NULL, value TEXT);"
        "INSERT INTO online_settings VALUES ('ServerUrl', '" +
        server.Url() + "')";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // No --server here: the address can come only from the row just stored.
    const auto stored =
        RunGameBinary({"--headless", "--bot", "--frames", "600", "--data-dir", data.Path()});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(Field(stored.LastLine(), "accepted"), "1") << stored.LastLine();
    EXPECT_EQ(server.Accepted().size(), 1u);
}

}  // namespace
}  // namespace orbit
