#include "session/DailyBest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "meta/DailyChallenge.h"
#include "platform/loop/Log.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 86400;
constexpr int64_t kChristmas = 1766620800;  ///< 2025-12-25 00:00 UTC

/// A daily run of `date` that ends at once: enough to be kept and read back.
Replay DailyRun(const std::string& date, uint64_t seed = 7) {
    Replay replay;
    replay.build = BuildId();
    replay.seed = seed;
    replay.scene = "Main";
    replay.settings = {{"ads", "watch"}, {kDailySetting, date}, {kDailyPlanetSetting, "0"}};
    return replay;
}

int Warnings(const Log& log) {
    int n = 0;
    for (const LogLine& line : log.Lines())
        n += line.level == LogLevel::Warning;
    return n;
}

class DailyBestTest : public ::testing::Test {
protected:
    void SetUp() override { log.SetEcho(false); }
    test::TempDir dir;
    Log log;
    DailyBest kept{dir.Path(), log};
};

TEST_F(DailyBestTest, OnlyAHigherScoreReplacesTheDaysKeptRun) {
    const std::string today = DailyDate(kChristmas);
    kept.Offer(DailyRun(today, 1), 500, kChristmas);
    kept.Offer(DailyRun(today, 2), 400, kChristmas);
    kept.Offer(DailyRun(today, 3), 500, kChristmas);
    ASSERT_TRUE(kept.Load(today));
    EXPECT_EQ(kept.Load(today)->seed, 1u);
    kept.Offer(DailyRun(today, 4), 501, kChristmas);
    EXPECT_EQ(kept.Load(today)->seed, 4u);
    // Neither an ordinary run nor a day other than today and yesterday is kept.
    Replay ordinary = DailyRun(today, 5);
    ordinary.settings.resize(1);
    kept.Offer(ordinary, 9000, kChristmas);
    kept.Offer(DailyRun(DailyDate(kChristmas + kDay), 6), 9000, kChristmas);
    kept.Offer(DailyRun(DailyDate(kChristmas - 2 * kDay), 6), 9000, kChristmas);
    EXPECT_EQ(kept.Load(today)->seed, 4u);
    EXPECT_FALSE(kept.Load(DailyDate(kChristmas + kDay)));
    EXPECT_FALSE(kept.Load(DailyDate(kChristmas - 2 * kDay)));
    EXPECT_EQ(Warnings(log), 0);
    // Nothing is left half written.
    for (const auto& entry : fs::directory_iterator(fs::path(dir.Path()) / "ghosts"))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(DailyBestTest, OnlyTodaysAndYesterdaysRunsStay) {
    for (int64_t day = 0; day <= 3; ++day)
        kept.Offer(DailyRun(DailyDate(kChristmas + day * kDay)), 100, kChristmas + day * kDay);
    EXPECT_FALSE(kept.Load(DailyDate(kChristmas)));
    EXPECT_FALSE(kept.Load(DailyDate(kChristmas + kDay)));
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(dir.Path()) / "ghosts"), {}), 2);
    EXPECT_TRUE(kept.Load(DailyDate(kChristmas + 2 * kDay)));
    EXPECT_TRUE(kept.Load(DailyDate(kChristmas + 3 * kDay)));
}

TEST_F(DailyBestTest, AKeptRunThatCannotRaceIsIgnoredWithOneLineAndReplacedByAnyRun) {
    const std::string today = DailyDate(kChristmas);
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
    };
    const Case cases[] = {
        {"damaged", [](const std::string& path) { std::ofstream(path) << "not a replay"; }},
        {"truncated",
         [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
        {"another simulation",
         [&](const std::string& path) {
             Replay other = DailyRun(today);
             other.simulation = kSimulationVersion + 1;
             std::string error;
             ASSERT_TRUE(SaveReplay(other, path, error)) << error;
         }},
        {"another day's",
         [&](const std::string& path) {
             std::string error;
             ASSERT_TRUE(SaveReplay(DailyRun(DailyDate(kChristmas - kDay)), path, error));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kept.Offer(DailyRun(today, 1), 5000, kChristmas);
        c.spoil(kept.ReplayPath(today));
        const int before = Warnings(log);
        EXPECT_FALSE(kept.Load(today));
        EXPECT_EQ(Warnings(log), before + 1);
        kept.Offer(DailyRun(today, 2), 10, kChristmas);
        ASSERT_TRUE(kept.Load(today));
        EXPECT_EQ(kept.Load(today)->seed, 2u);
        fs::remove_all(fs::path(dir.Path()) / "ghosts");
    }
}

std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(dir) / "ghosts"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The run and its score go in as one file with one rename: whatever a kill leaves, the best
// stays, and a lower run never takes its place.
TEST_F(DailyBestTest, WhatAKillLeftNeverLetsALowerRunReplaceTheBest) {
    const std::string today = DailyDate(kChristmas);
    kept.Offer(DailyRun(today, 1), 83698, kChristmas);
    // Killed after the rename of a new best (a lower one here, as by another copy of the game)
    // and before the old one's removal; killed in the writing of a third.
    const std::string ghosts = dir.Path() + "/ghosts/";
    std::string error;
    ASSERT_TRUE(SaveReplay(DailyRun(today, 2), ghosts + "daily-" + today + "-26000.replay", error));
    std::ofstream(ghosts + "daily-" + today + "-90000.replay.part") << "half a run";

    DailyBest next(dir.Path(), log);
    EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"daily-" + today + "-26000.replay",
                                                           "daily-" + today + "-83698.replay"}))
        << "the half-written part is gone";
    ASSERT_TRUE(next.Load(today));
    EXPECT_EQ(next.Load(today)->seed, 1u);
    next.Offer(DailyRun(today, 3), 30000, kChristmas);
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"daily-" + today + "-83698.replay"});
    EXPECT_EQ(next.Load(today)->seed, 1u);
    EXPECT_EQ(Warnings(log), 0);
}

// A best kept by an older build, a replay with its score beside it, is raced and compared as
// before, and replaced by one file.
TEST_F(DailyBestTest, ABestKeptInTheOlderFormIsReadAndReplacedByOneFile) {
    const std::string today = DailyDate(kChristmas);
    const std::string older = dir.Path() + "/ghosts/daily-" + today;
    fs::create_directories(dir.Path() + "/ghosts");
    std::string error;
    ASSERT_TRUE(SaveReplay(DailyRun(today, 1), older + ".replay", error)) << error;
    std::ofstream(older + ".score") << "83698\n";

    ASSERT_TRUE(kept.Load(today));
    EXPECT_EQ(kept.Load(today)->seed, 1u);
    kept.Offer(DailyRun(today, 2), 26000, kChristmas);
    EXPECT_EQ(kept.Load(today)->seed, 1u);
    kept.Offer(DailyRun(today, 3), 90000, kChristmas);
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"daily-" + today + "-90000.replay"});
    EXPECT_EQ(kept.Load(today)->seed, 3u);
    EXPECT_EQ(Warnings(log), 0);
}

}  // namespace
}  // namespace orbit
