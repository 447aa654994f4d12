/*
 * Runs the game binary headless at several --display-hz values and compares the JSON summary it
 * prints last, so a game that depended on the display's rate would fail. Summary starts each
 * process and cuts out the start-up time, which differs even between equal runs; the tests can
 * then compare whole lines. The second test also replays at 30 Hz what was recorded at 144.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

/// The summary line of a headless run, without its wall-clock start-up time.
std::string Summary(std::vector<std::string> args, const std::string& hz) {
    args.insert(args.end(), {"--headless", "--display-hz", hz});
    const auto r = RunGameBinary(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string line = r.LastLine();
    const std::string startup = Field(line, "startup_ms");
    const size_t at = line.find(",\"startup_ms\":" + startup);
    // The 14 counts the characters of ,"startup_ms": before the value, so a three-digit time
    // removes 17 and the JSON stays well formed.
    if (!startup.empty() && at != std::string::npos)
        line.erase(at, startup.size() + 14);
    return line;
}

TEST(DisplayRateTest, TenSecondsOfGameTimeAreTheSameRunOnEveryDisplay) {
    const std::string at60 = Summary({"--frames", "600", "--seed", "1"}, "60");
    EXPECT_EQ(Field(at60, "score"), "600") << at60;
    EXPECT_EQ(Field(at60, "game_time_s"), "10.000");
    EXPECT_EQ(Field(at60, "crashes"), "0");
    for (const char* hz : {"30", "90", "120", "144"})
        EXPECT_EQ(Summary({"--frames", "600", "--seed", "1"}, hz), at60) << hz << " Hz";
}

TEST(DisplayRateTest, TheBotPlaysTheSameRunAt60And144AndItsReplayVerifiesAt30) {
    TempDir data;
    const std::string file = data.Path() + "/at144.rpl";
    const std::vector<std::string> run = {"--bot", "--frames", "3600", "--seed", "3"};
    const std::string at60 = Summary(run, "60");
    ASSERT_NE(Field(at60, "crashes"), "0") << "a run with a crash and a restart: " << at60;
    std::vector<std::string> recorded = run;
    recorded.insert(recorded.end(), {"--record", file});
    const std::string at144 = Summary(recorded, "144");
    // Recording adds replay_hash to the summary, so the line is cut there and closed again to
    // match the plain run's.
    EXPECT_EQ(at144.substr(0, at144.find(",\"replay_hash\"")) + "}", at60);

    const std::string replayed = Summary({"--replay", file}, "30");
    EXPECT_EQ(Field(replayed, "replay_verified"), "true") << replayed;
    EXPECT_EQ(Field(replayed, "replay_frames"), "3600");
    EXPECT_EQ(Field(replayed, "replay_hash"), Field(at144, "replay_hash"));
}

}  // namespace
}  // namespace orbit
