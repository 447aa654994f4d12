/*
 * Records runs with the game binary, plays them back in new processes and compares the JSON
 * summaries of the two. Some replays are loaded here, changed in one field and saved again, which
 * gives well-formed files that differ just in the point under test. The exit code tells the
 * outcomes apart: 0 for a verified replay, 3 for one that diverged, 2 for a file or command line
 * that is refused. The last test leaves replays aside and checks that --bot-runs gives the same
 * balance report for the same seeds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "replay/ReplayFile.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

/// Every file under `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    // Keyed by path, so that comparing two snapshots shows a file added, removed or changed alike.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        // Folders are left out, so an empty one that appears or goes does not show in a
        // comparison.
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().string()] = {std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    }
    return files;
}

TEST(ReplayRunTest, ARecordedRunReplaysToTheSameScoreAndHash) {
    // From the menu into runs with crashes, revives, restarts, rockets and power-ups (this seed's
    // run has them all).
    TempDir data;
    const std::string file = data.Path() + "/run.rpl";
    const auto recorded =
        RunGameBinary({"--headless", "--bot", "--frames", "7200", "--seed", "3", "--scene",
                       "Menu 1", "--ads", "finish", "--data-dir", data.Path(), "--record", file});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const std::string original = recorded.LastLine();
    // A counter at 0 in both summaries would match without proving anything, so each has to have
    // moved in the recording.
    for (const char* key : {"runs", "crashes", "revives", "rockets_fired", "powerups_taken"})
        ASSERT_NE(Field(original, key), "0") << key << " in " << original;
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));

    const auto replayed =
        RunGameBinary({"--headless", "--replay", file, "--data-dir", data.Path()});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err << replayed.out;
    const std::string json = replayed.LastLine();
    EXPECT_EQ(Field(json, "replay_verified"), "true") << json;
    EXPECT_EQ(Field(json, "replay_frames"), "7200");
    EXPECT_EQ(Field(json, "replay_hash"), Field(original, "replay_hash"));
    for (const char* key : {"score", "runs", "crashes", "revives", "rockets_fired", "rocket_points",
                            "high_score", "coins_taken", "powerups_taken"})
        EXPECT_EQ(Field(json, key), Field(original, key)) << key;
    // The recording has already spent energy in this folder's saved game. A replay that started
    // from the folder as it is now would end on another bar, so equality means it started from the
    // state kept in the file.
    EXPECT_EQ(Field(json, "bar"), Field(original, "bar")) << "from the recorded saved game";
}

TEST(ReplayRunTest, AVerificationWritesNoSavedGameAndADivergenceSaysWhereAndWhat) {
    TempDir data;
    const std::string file = data.Path() + "/run.rpl";
    const auto recorded = RunGameBinary(
        {"--headless", "--bot", "--frames", "300", "--data-dir", data.Path(), "--record", file});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    std::string error;
    std::optional<Replay> replay = LoadReplay(file, error);
    ASSERT_TRUE(replay) << error;
    // Flipping one bit makes the second stored hash differ from the state the game reaches,
    // whatever its value was. The first hash is left alone and must still pass, so the divergence
    // has to be reported at the second check, frame 120. The recording must be long enough to hold
    // two hashes, as the index is not checked.
    replay->hashes[1].value ^= 1;
    const std::string changed = data.Path() + "/changed.rpl";
    ASSERT_TRUE(SaveReplay(*replay, changed, error)) << error;
    // Taken once both replay files are written, so that they count as part of what must stay the
    // same.
    const auto before = Snapshot(data.Path());

    const auto verified =
        RunGameBinary({"--headless", "--replay", file, "--data-dir", data.Path()});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    const auto diverged =
        RunGameBinary({"--headless", "--replay", changed, "--data-dir", data.Path()});
    // Not 2: the file was accepted and played, and the game's state differed on the way.
    EXPECT_EQ(diverged.exitCode, 3);
    EXPECT_EQ(Field(diverged.LastLine(), "replay_diverged_at"), "120");
    EXPECT_NE(diverged.err.find("replay: diverged at frame 120 of 300: the game's state there"),
              std::string::npos)
        << diverged.err;
    EXPECT_EQ(Snapshot(data.Path()), before) << "a verification writes nothing in the folder";
}

TEST(ReplayRunTest, AReplayOfAnotherSimulationOrADamagedOneIsRefusedWithItsReason) {
    TempDir data;
    const std::string file = data.Path() + "/run.rpl";
    ASSERT_EQ(RunGameBinary({"--headless", "--bot", "--frames", "120", "--data-dir", data.Path(),
                             "--record", file})
                  .exitCode,
              0);
    std::string error;
    std::optional<Replay> recorded = LoadReplay(file, error);
    ASSERT_TRUE(recorded) << error;
    // Another build of the same simulation plays it; a run of another simulation is refused,
    // named by the version it needs.
    recorded->build = "0.0.1+feedfacecafe";
    // Written over the first recording, so the file played next carries the other build's name.
    ASSERT_TRUE(SaveReplay(*recorded, file, error)) << error;
    const auto same = RunGameBinary({"--headless", "--replay", file, "--data-dir", data.Path()});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(Field(same.LastLine(), "replay_verified"), "true");
    // One above the current version, so the file stays unplayable when the constant is raised: at
    // version 4 it would need 5.
    recorded->simulation = kSimulationVersion + 1;
    const std::string other = data.Path() + "/other.rpl";
    ASSERT_TRUE(SaveReplay(*recorded, other, error)) << error;
    const auto r = RunGameBinary({"--headless", "--replay", other, "--data-dir", data.Path()});
    EXPECT_EQ(r.exitCode, 2);
    const std::string needs = "it needs simulation " + std::to_string(kSimulationVersion + 1) +
                              "; this build plays simulation " + std::to_string(kSimulationVersion);
    EXPECT_NE(r.err.find(needs), std::string::npos) << r.err;

    const auto missing = RunGameBinary(
        {"--headless", "--replay", data.Path() + "/none.rpl", "--data-dir", data.Path()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
    // This file would be refused for its simulation too. Getting the message about --bot shows
    // that the options are checked before the replay is.
    const auto mixed = RunGameBinary({"--headless", "--replay", other, "--bot"});
    EXPECT_EQ(mixed.exitCode, 2);
    EXPECT_NE(mixed.err.find("takes no --bot"), std::string::npos) << mixed.err;
}

TEST(BotRunsTest, ABalanceReportOfSeveralRunsWithItsHistogram) {
    TempDir data;
    const std::string png = data.Path() + "/scores.png";
    const auto r = RunGameBinary({"--bot-runs", "3", "--seed", "7", "--report", png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = r.LastLine();
    EXPECT_EQ(Field(json, "bot_runs"), "3") << json;
    for (const char* key :
         {"score_p10", "score_p50", "score_p90", "score_p99", "run_length_s_mean"})
        EXPECT_FALSE(Field(json, key).empty()) << key << " in " << json;
    EXPECT_NE(json.find("\"deaths\":{\"animal\":"), std::string::npos) << json;
    // Seeds count up from the one given: 7, 8, 9, so the third run has seed 9.
    EXPECT_NE(r.out.find("run 3/3 (seed 9)"), std::string::npos) << "progress, run by run";
    // Shows that an image of some size was written, not what it draws.
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    // Measured time differs from call to call, so the line is cut where that field begins, and
    // whatever follows it is not compared. A line without the field is kept whole, as find then
    // gives npos.
    const auto withoutWallTime = [](const std::string& line) {
        return line.substr(0, line.find(",\"wall_s\""));
    };
    // This call has no --report, so equality also shows that drawing the histogram leaves the
    // figures alone.
    EXPECT_EQ(withoutWallTime(RunGameBinary({"--bot-runs", "3", "--seed", "7"}).LastLine()),
              withoutWallTime(json))
        << "same seeds, same report";
}

}  // namespace
}  // namespace orbit
