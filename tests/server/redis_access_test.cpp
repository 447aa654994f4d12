/*
 * Starts the server against a Redis that demands a password and checks that only the right one,
 * read from a file, lets it run, and that passwords stay out of the log. Refused handles the
 * starts that must fail and returns exit status and log; the one good start then has to serve
 * requests that use the storage.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using namespace std::chrono_literals;

/// The exit status of a server given `extra` that should not start, and what it logged.
std::pair<std::optional<int>, std::string> Refused(const TestStorage& storage,
                                                   const std::string& dir,
                                                   const std::vector<std::string>& extra) {
    std::vector<std::string> args{ORBIT_SERVER_BINARY, "--port",
                                  std::to_string(FreeLoopbackPort())};
    for (const std::string& a : storage.ServerArgs())
        args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess server(args, dir + "/refused.log");
    // A server that wrongly keeps running has no exit status within the minute, and an empty
    // optional never equals the 2 the test expects.
    const std::optional<int> status = server.Wait(60s);
    return {status, ReadFile(dir + "/refused.log")};
}

TEST(RedisAccessTest, APasswordFromItsFileSignsInAndNeverShows) {
    TempDir dir;
    const std::string password = "correct horse battery staple";
    const TestStorage storage(StorageKind::Redis, dir.Path(), {"--requirepass", password});
    // The file ends in a line end that the password given to Redis lacks, so the good start also
    // shows that it is stripped.
    std::ofstream(dir.Path() + "/password") << password << "\n";
    std::ofstream(dir.Path() + "/wrong") << "wrong horse\n";

    const auto without = Refused(storage, dir.Path(), {});
    EXPECT_EQ(without.first, 2);
    EXPECT_NE(without.second.find("asks for a password"), std::string::npos) << without.second;
    const auto wrong =
        Refused(storage, dir.Path(), {"--redis-password-file", dir.Path() + "/wrong"});
    EXPECT_EQ(wrong.first, 2);
    EXPECT_NE(wrong.second.find("cannot sign in"), std::string::npos) << wrong.second;
    // A password that was refused must not be repeated in the message either.
    EXPECT_EQ(wrong.second.find("wrong horse"), std::string::npos);
    const auto missing =
        Refused(storage, dir.Path(), {"--redis-password-file", dir.Path() + "/none"});
    EXPECT_EQ(missing.first, 2);

    TestServer server(storage, dir.Path(), {"--redis-password-file", dir.Path() + "/password"});
    auto client = server.Client();
    const TestDevice ada = TestDevice::Register(client, "Ada");
    EXPECT_FALSE(ada.id.empty());
    const auto board = client.Get("/v1/boards/all");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->status, 200);
    EXPECT_EQ(ReadFile(dir.Path() + "/server.log").find(password), std::string::npos);
}

}  // namespace
}  // namespace orbit::test
