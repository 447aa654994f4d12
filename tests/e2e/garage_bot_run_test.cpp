/*
 * Proves across two processes that what the bot buys in the garage can be recorded and played back
 * with the same result. A store seeded with coins gives the bot something to spend, the first run
 * writes the replay file, and the second run reads it. The two runs are compared only through the
 * last line each one prints.
 */
#include <gtest/gtest.h>

#include <string>

#include "meta/StoredKeys.h"
#include "platform/loop/Log.h"
#include "platform/store/KeyValueStore.h"
#include "replay/ReplayFile.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

TEST(GarageBotRunTest, TheBotsShoppingIsRecordedAsTapsAndItsSessionVerifies) {
    TempDir data;
    {
        // The inner scope ends the seeding store and its log before the game process opens the
        // same database.
        Log log;
        log.SetEcho(false);
        StoreOpenResult opened = OpenSqliteStore(data.Path() + "/orbit-rush.db", log);
        ASSERT_NE(opened.store, nullptr) << opened.error;
        opened.store->SetFloat(keys::kCoin, 400.0f);
    }
    const std::string file = data.Path() + "/garage.rpl";
    const auto recorded = RunGameBinary({"--headless", "--bot", "--scene", "Garage", "--frames",
                                         "900", "--data-dir", data.Path(), "--record", file});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const std::string coins = Field(recorded.LastLine(), "coins");
    EXPECT_LT(std::stof(coins), 400.0f) << "the bot bought parts";

    // The replay gets the folder the bot has already shopped in, and its coins must still end
    // equal to the recorded run's.
    const auto replayed =
        RunGameBinary({"--headless", "--replay", file, "--data-dir", data.Path()});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(Field(replayed.LastLine(), "replay_verified"), "true");
    EXPECT_EQ(Field(replayed.LastLine(), "coins"), coins);
    EXPECT_EQ(Field(replayed.LastLine(), "replay_hash"), Field(recorded.LastLine(), "replay_hash"));
}

}  // namespace
}  // namespace orbit
