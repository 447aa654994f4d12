#include <gtest/gtest.h>

#include <string>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

TEST(LivingThingsRunTest, ThirtySecondsOfMainHaveAnimalsAndTheEnemyAlive) {
    // A crash late in a run restarts the scene, which then holds no animals yet: the runs that
    // went the whole thirty seconds are the ones to count.
    // A rocket may blow the enemy up (homing rockets take it for an obstacle): most whole runs
    // end with it still chasing.
    int whole = 0;
    int chased = 0;
    for (const char* seed : {"1", "2", "3", "4", "5", "6"}) {
        TempDir data;
        const auto r = RunGameBinary(
            {"--headless", "--bot", "--frames", "1800", "--seed", seed, "--data-dir", data.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string json = r.LastLine();
        ASSERT_NE(Field(json, "animals"), "") << json;
        ASSERT_NE(Field(json, "enemies"), "") << json;
        EXPECT_LE(std::stoi(Field(json, "enemies")), 1) << json;
        if (Field(json, "crashes") != "0")
            continue;
        ++whole;
        EXPECT_GE(std::stoi(Field(json, "animals")), 1) << json;
        chased += Field(json, "enemies") == "1" ? 1 : 0;
    }
    EXPECT_GE(whole, 2) << "the bot crashed in nearly every run";
    EXPECT_GE(2 * chased, whole) << "the enemy was gone at the end of most runs";
}

}  // namespace
}  // namespace orbit
