#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/platform/silent_server.h"

namespace orbit {
namespace {

// A client going away drops the request under way to a server that never answers, instead of
// waiting for the answer or the request's time limit.
TEST(HttpSilentServerTest, AClientGoingAwayDropsTheRequestNobodyAnswers) {
    test::SilentServer server;
    HttpRequest daily;
    daily.url = server.Url() + "/v1/daily";
    bool called = false;
    {
        auto http = HttpClient::Make();
        http->Send(daily, [&](HttpResponse) { called = true; });
        while (server.Connections() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(called);
    while (server.Closed() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace
}  // namespace orbit
