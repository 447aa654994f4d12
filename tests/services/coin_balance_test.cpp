#include <gtest/gtest.h>

#include <string>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

/// The whole number under `key` in a summary line.
int Field(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key << " in " << json;
    return at == std::string::npos ? -1 : std::stoi(json.substr(at + key.size() + 3));
}

TEST(CoinBalanceTest, CoinsTakenByTheBotAreKeptFromOneLaunchToTheNext) {
    TempDir data;
    const std::vector<std::string> args = {"--headless", "--bot", "--frames",   "1800",
                                           "--seed",     "2",     "--data-dir", data.Path()};
    const auto first = RunGameBinary(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string a = first.LastLine();
    ASSERT_GE(Field(a, "coins_taken"), 1) << a;
    EXPECT_EQ(Field(a, "coins"), Field(a, "coins_taken")) << a;
    EXPECT_GE(Field(a, "powerups_taken"), 1) << a;

    const auto second = RunGameBinary(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string b = second.LastLine();
    EXPECT_EQ(Field(b, "coins"), Field(a, "coins") + Field(b, "coins_taken")) << b;
}

}  // namespace
}  // namespace orbit
