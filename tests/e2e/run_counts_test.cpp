#include <gtest/gtest.h>

#include <string>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

/// Each case runs a few seeds, so that the cases run side by side.
constexpr int kSeedsPerCase = 5;

class UnearnedPointsTest : public testing::TestWithParam<int> {};

TEST_P(UnearnedPointsTest, NoRocketFiredNoRocketPoints) {
    // With no input the player fires nothing, while the enemy launches rockets into the scenery.
    for (int i = 0; i < kSeedsPerCase; ++i) {
        const std::string seed = std::to_string(GetParam() * kSeedsPerCase + i + 1);
        TempDir data;
        const auto r = RunGameBinary(
            {"--headless", "--frames", "1800", "--seed", seed, "--data-dir", data.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string json = r.LastLine();
        ASSERT_EQ(Field(json, "rockets_fired"), "0") << "seed " << seed << ": " << json;
        EXPECT_EQ(Field(json, "rocket_points"), "0") << "seed " << seed << ": " << json;
    }
}

INSTANTIATE_TEST_SUITE_P(FortySeeds, UnearnedPointsTest, testing::Range(0, 40 / kSeedsPerCase));

TEST(UnattendedRunTest, ThreeMinutesLeftAloneSpendOneBar) {
    // No input at all: the first crash goes back to the menu, which starts nothing by itself.
    TempDir data;
    const auto r = RunGameBinary(
        {"--headless", "--scene", "Main", "--frames", "10800", "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = r.LastLine();
    EXPECT_GE(std::stoi(Field(json, "bar")), 4) << json;
    EXPECT_EQ(Field(json, "runs"), "1") << json;
    EXPECT_EQ(Field(json, "scene"), "\"Menu 1\"") << json;
}

class CrashCountTest : public testing::TestWithParam<int> {};

TEST_P(CrashCountTest, EveryRunEndsOnceFromTheMenuOn) {
    // Three minutes: the bot crashes a few times, now and then into two hazards at once.
    const std::string seed = std::to_string(GetParam());
    TempDir data;
    const auto r = RunGameBinary({"--headless", "--bot", "--scene", "Menu 1", "--frames", "10800",
                                  "--seed", seed, "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = r.LastLine();
    const int runs = std::stoi(Field(json, "runs"));
    ASSERT_GE(runs, 1) << "the bot never left the menu: " << json;
    EXPECT_LE(std::stoi(Field(json, "crashes")), runs + std::stoi(Field(json, "revives")))
        << "seed " << seed << ": " << json;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrashCountTest, testing::Range(1, 7));

}  // namespace
}  // namespace orbit
