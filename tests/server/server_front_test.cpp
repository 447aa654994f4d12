// The server's front: every connection bounded in time (a deadline for a whole request, an idle
// time-out between kept-alive requests), in number (a cap per address) and in what a request may
// frame, while the others are served.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDaily = "GET /v1/daily HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::string Hex(size_t n) {
    char text[20];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class ServerFrontTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& extra) {
        server_ = std::make_unique<TestServer>(storage_, dir_.Path(), extra);
    }
    int Status(const std::string& answer) {
        return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
    }
    std::string Reason(const std::string& answer) {
        const size_t body = answer.find("\r\n\r\n");
        const auto json = nlohmann::json::parse(
            body == std::string::npos ? "" : answer.substr(body + 4), nullptr, false);
        return json.is_object() && json.contains("reason") ? json["reason"].get<std::string>() : "";
    }
    void ExpectServed() {
        auto client = server_->Client();
        const auto res = client.Get("/v1/daily");
        EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    }

    TempDir dir_;
    TestStorage storage_{StorageKind::Sqlite, dir_.Path()};
    std::unique_ptr<TestServer> server_;
};

// More slow clients than the server has workers, each sending a byte now and then, in the head
// or in the body: the others are served meanwhile, and each is cut once its request has taken
// the deadline.
TEST_F(ServerFrontTest, SlowClientsAreCutAtTheRequestDeadlineWhileOthersAreServed) {
    constexpr double kDeadline = 1.5;
    Start({"--request-deadline", "1.5", "--max-connections-per-address", "400"});
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 300; ++i) {
        held.push_back(std::make_unique<RawClient>(server_->Port()));
        held.back()->Send("GET /v1/daily HTTP/1.1\r\nHost: 127");
    }
    ExpectServed();
    for (const std::string head : {"GET /v1/daily HTTP/1.1\r\nHost: 1",
                                   "POST /v1/devices HTTP/1.1\r\nContent-Length: 100\r\n\r\n{"}) {
        SCOPED_TRACE(head);
        // The deadline runs from the server's accept, after this.
        const auto start = Clock::now();
        RawClient slow(server_->Port());
        ASSERT_TRUE(slow.Send(head));
        // One byte every 50 ms: never silent for long, so only a deadline for the whole request
        // ends it.
        std::atomic<bool> ended = false;
        std::thread trickle([&] {
            for (int i = 0; i < 600 && !ended && slow.Send(" "); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        ExpectServed();
        const std::string got = slow.ReadToEnd();
        ended = true;
        trickle.join();
        EXPECT_TRUE(slow.Ended());
        EXPECT_EQ(got, "") << "cut without an answer";
        EXPECT_GE(SecondsSince(start), kDeadline);
    }
    ExpectServed();
}

TEST_F(ServerFrontTest, AKeptAliveConnectionIsServedAgainThenClosedAfterTheIdleTime) {
    constexpr double kIdle = 1;
    Start({"--idle-timeout", "1"});
    RawClient client(server_->Port());
    // The idle time runs from the last answer, after this.
    Clock::time_point start;
    for (int i = 0; i < 2; ++i) {
        start = Clock::now();
        ASSERT_TRUE(client.Send(kDaily));
        EXPECT_EQ(Status(client.ReadAnswer()), 200) << "request " << i;
    }
    EXPECT_EQ(client.ReadToEnd(), "");
    EXPECT_TRUE(client.Ended());
    EXPECT_GE(SecondsSince(start), kIdle);
}

TEST_F(ServerFrontTest, ConnectionsBeyondTheCapOfAnAddressAreRefusedUntilOneCloses) {
    Start({"--max-connections-per-address", "3"});
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server_->Port()));
        ASSERT_TRUE(held.back()->Send(kDaily));
        EXPECT_EQ(Status(held.back()->ReadAnswer()), 200) << "connection " << i;
    }
    RawClient extra(server_->Port());
    const std::string refused = extra.ReadToEnd();
    EXPECT_TRUE(extra.Ended());
    EXPECT_EQ(Status(refused), 429) << refused;
    EXPECT_EQ(Reason(refused), "rate_limited");

    // A closed connection gives its place back (as soon as the server has seen it close).
    held.pop_back();
    bool served = false;
    for (int attempt = 0; attempt < 1000 && !served; ++attempt) {
        RawClient again(server_->Port());
        again.Send(kDaily);
        served = Status(again.ReadAnswer()) == 200;
    }
    EXPECT_TRUE(served);
}

// What frames a request: a body over the limit is refused as soon as it is declared, chunked or
// not; two framings at once, an unknown one and a packed body are refused; chunks within the
// limit are read whole.
TEST_F(ServerFrontTest, RequestsAreFramedWithinTheirLimits) {
    Start({});
    const std::string post = "POST /v1/devices HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const std::string name =
        nlohmann::json{{"name", "Chunks"}, {"key", MakeDeviceKey().publicKey}}.dump();
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"chunked within the limit",
         post + "Transfer-Encoding: chunked\r\n\r\n5\r\n" + name.substr(0, 5) + "\r\n" +
             Hex(name.size() - 5) + ";ext=1\r\n" + name.substr(5) + "\r\n0\r\n\r\n",
         201, ""},
        {"one chunk over the limit", post + "Transfer-Encoding: chunked\r\n\r\n800000\r\n", 413,
         "too_large"},
        {"chunks over the limit together",
         post + "Transfer-Encoding: chunked\r\n\r\n100000\r\n" + megabyte + "\r\n100000\r\n" +
             megabyte + "\r\n100000\r\n" + megabyte + "\r\n100000\r\n" + megabyte + "\r\n1\r\n",
         413, "too_large"},
        {"Content-Length over the limit", post + "Content-Length: 4194305\r\n\r\n", 413,
         "too_large"},
        {"Content-Length and chunked",
         post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         "bad_request"},
        {"two lengths", post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n{}", 400,
         "bad_request"},
        {"another transfer coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n", 400,
         "bad_request"},
        {"a packed body", post + "Content-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}", 400,
         "bad_request"},
        {"a damaged chunk", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "bad_request"},
        {"a head over its bound",
         "GET /v1/daily HTTP/1.1\r\nX-Pad: " + std::string(20000, 'p') + "\r\n\r\n", 413,
         "too_large"},
        {"not a request line", "GET /v1/daily\r\n\r\n", 400, "bad_request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(server_->Port());
        client.Send(c.request);
        const std::string answer = client.ReadAnswer();
        EXPECT_EQ(Status(answer), c.status) << answer.substr(0, 300);
        EXPECT_EQ(Reason(answer), c.reason);
    }
}

// A client that asks before sending its body (as libcurl does for large ones) is told to go on.
TEST_F(ServerFrontTest, ABodyAskedForWithExpectIsAwaitedAndRead) {
    Start({});
    const std::string body =
        nlohmann::json{{"name", "Patient"}, {"key", MakeDeviceKey().publicKey}}.dump();
    RawClient client(server_->Port());
    client.Send(
        "POST /v1/devices HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(Status(client.ReadAnswer()), 100);
    client.Send(body);
    EXPECT_EQ(Status(client.ReadAnswer()), 201);
}

}  // namespace
}  // namespace orbit::test
