/*
 * Runs the game binary twice on one data directory and compares the numbers in the last line of
 * each run, to show that coins taken in one launch are still there in the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

/// The whole number under `key` in a summary line.
int Number(const std::string& json, const std::string& key) {
    const std::string value = test::Field(json, key);
    EXPECT_FALSE(value.empty()) << key << " in " << json;
    // No count can be -1, so a missing field fails the caller's checks instead of making stoi
    // throw.
    return value.empty() ? -1 : std::stoi(value);
}

TEST(CoinBalanceTest, CoinsTakenByTheBotAreKeptFromOneLaunchToTheNext) {
    TempDir data;
    const std::vector<std::string> args = {"--headless", "--bot", "--frames",   "3600",
                                           "--seed",     "3",     "--data-dir", data.Path()};
    const auto first = RunGameBinary(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string a = first.LastLine();
    ASSERT_GE(Number(a, "coins_taken"), 1) << a;
    EXPECT_EQ(Number(a, "coins"), Number(a, "coins_taken")) << a;
    EXPECT_GE(Number(a, "powerups_taken"), 1) << a;

    const auto second = RunGameBinary(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string b = second.LastLine();
    // If the first run ends with 5 coins and the second takes 4, the second must report 9.
    EXPECT_EQ(Number(b, "coins"), Number(a, "coins") + Number(b, "coins_taken")) << b;
}

}  // namespace
}  // namespace orbit
