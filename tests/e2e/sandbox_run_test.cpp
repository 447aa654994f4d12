#include <gtest/gtest.h>

#include <regex>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

// Reads unquoted numbers only. A missing key or a quoted value gives -1, which fails the lower
// bounds below; the upper bound on top_speed would accept it, so it needs the lower one beside it.
double Field(const std::string& json, const std::string& key) {
    std::smatch m;
    const std::regex pattern("\"" + key + "\":(-?[0-9.]+)");
    return std::regex_search(json, m, pattern) ? std::stod(m[1]) : -1.0;
}

TEST(SandboxRunTest, ThirtySecondsOfTheBotReachGearFourAndHitABall) {
    TempDir data;
    const auto r = RunGameBinary({"--headless", "--scene", "Sandbox", "--bot", "--frames", "1800",
                                  "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = r.LastLine();
    EXPECT_NE(json.find("\"scene\":\"Sandbox\""), std::string::npos) << json;
    // Gears count from 1: the bot's thirty seconds reach the fourth of five.
    EXPECT_EQ(Field(json, "top_gear"), 4) << json;
    EXPECT_GE(Field(json, "ball_hits"), 1) << json;
    // Gear 3 starts above two fifths of the 90 mph top speed.
    EXPECT_GT(Field(json, "top_speed"), 36) << json;
    EXPECT_LE(Field(json, "top_speed"), 90.05) << json;
    // The sandbox spends no energy.
    EXPECT_EQ(Field(json, "bar"), 5) << json;
}

}  // namespace
}  // namespace orbit
