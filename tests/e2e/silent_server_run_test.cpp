#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/platform/silent_server.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

// A server that takes the connection and never answers holds neither the start nor the end: a
// run ends with its upload kept for a later session, a daily run plays the local daily.
TEST(SilentServerRunTest, ARunEndsWithItsUploadQueuedAndTheDailyPlaysLocally) {
    test::SilentServer server;
    TempDir data;
    const auto run = RunGameBinary(
        {"--server", server.Url(), "--headless", "--frames", "1", "--data-dir", data.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string summary = run.LastLine();
    EXPECT_EQ(Field(summary, "accepted"), "0") << summary;
    EXPECT_EQ(Field(summary, "queued"), "1") << summary;
    EXPECT_GE(server.Connections(), 1);

    const auto daily = RunGameBinary({"--daily", "--server", server.Url(), "--headless", "--frames",
                                      "1", "--data-dir", data.Path()});
    ASSERT_EQ(daily.exitCode, 0) << daily.err;
    EXPECT_NE(Field(daily.LastLine(), "daily_date"), "") << daily.LastLine();
    std::ifstream log(data.Path() + "/orbit-rush.log");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(text.find("the server did not tell today's challenge in time"), std::string::npos);
    EXPECT_EQ(Field(daily.LastLine(), "queued"), "1") << "the local daily's run is not submitted";
}

}  // namespace
}  // namespace orbit
