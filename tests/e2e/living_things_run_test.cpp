#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

/// The whole number under `key` in the summary's JSON line, or -1.
int Count(const std::string& json, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\":([0-9]+)")))
        return -1;
    return std::stoi(m[1]);
}

TEST(LivingThingsRunTest, ThirtySecondsOfMainHaveAnimalsAndTheEnemyAlive) {
    // A crash late in a run restarts the scene, which then holds no animals yet: the runs that
    // went the whole thirty seconds are the ones to count.
    int whole = 0;
    for (const char* seed : {"1", "2", "3", "4", "5", "6"}) {
        TempDir data;
        const auto r = RunGameBinary(
            {"--headless", "--bot", "--frames", "1800", "--seed", seed, "--data-dir", data.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string json = r.LastLine();
        EXPECT_LE(Count(json, "enemies"), 1) << json;
        if (Count(json, "crashes") != 0)
            continue;
        ++whole;
        EXPECT_GE(Count(json, "animals"), 1) << json;
        EXPECT_EQ(Count(json, "enemies"), 1) << json;
    }
    EXPECT_GE(whole, 2) << "the bot crashed in nearly every run";
}

}  // namespace
}  // namespace orbit
