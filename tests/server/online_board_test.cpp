#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

class OnlineBoardTest : public ::testing::TestWithParam<StorageKind> {};

// The game's client against the real server: a bot session's runs are each re-simulated by the
// server and accepted, and the board ranks the player's best.
TEST_P(OnlineBoardTest, ABotSessionsRunsAreAllAcceptedAndTheBoardRanksThem) {
    TempDir dir;
    const TestStorage storage(GetParam(), dir.Path());
    const TestServer server(storage, dir.Path());
    const auto session = RunGameBinary(
        {"--server", "http://127.0.0.1:" + std::to_string(server.Port()), "--headless", "--scene",
         "Menu 1", "--bot", "--frames", "14400", "--data-dir", dir.Path() + "/game"});
    ASSERT_EQ(session.exitCode, 0) << session.err;
    const std::string summary = session.LastLine();
    const std::string submitted = Field(summary, "submitted");
    ASSERT_FALSE(submitted.empty()) << summary;
    EXPECT_GE(std::stoi(submitted), 2) << summary;
    EXPECT_EQ(Field(summary, "accepted"), submitted) << summary << session.err;
    EXPECT_EQ(Field(summary, "refused"), "0") << summary;

    auto client = server.Client();
    const auto res = client.Get("/v1/boards/all?limit=10");
    ASSERT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    const auto rows = nlohmann::json::parse(res->body)["rows"];
    // One device: its best run.
    ASSERT_EQ(rows.size(), 1u) << res->body;
    EXPECT_EQ(rows[0]["rank"], 1);
    EXPECT_EQ(rows[0]["name"], "Player");
    // The best of the runs the server accepted, as its verifier logged each.
    std::ifstream log(dir.Path() + "/server.log");
    const std::regex accepted(R"(run \d+: accepted, score (\d+))");
    std::vector<long long> scores;
    for (std::string line; std::getline(log, line);)
        if (std::smatch m; std::regex_search(line, m, accepted))
            scores.push_back(std::stoll(m[1]));
    ASSERT_EQ(std::to_string(scores.size()), submitted);
    EXPECT_EQ(rows[0]["score"], *std::max_element(scores.begin(), scores.end()));
    EXPECT_GT(rows[0]["score"].get<long long>(), 0);
    // The game keeps its best as the panel shows it; the score counts on behind the panel.
    EXPECT_GE(rows[0]["score"].get<long long>(), std::stoll(Field(summary, "high_score")));
}

INSTANTIATE_TEST_SUITE_P(Storages, OnlineBoardTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
