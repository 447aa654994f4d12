/*
 * Calls the server's query parsing and daily challenge code directly, with no server process, over
 * tables of cases whose failure messages name the case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/DailyChallenge.h"
#include "server/Requests.h"

namespace orbit::server {
namespace {

TEST(BoardQueryTest, ALimitIsAWholeNumberFromOneToAHundred) {
    // A missing limit gives 10, while an empty text is refused. The twenty nines do not fit in 64
    // bits and must be refused, not wrapped into range.
    const struct {
        std::optional<std::string> limit;
        int expected;  // 0: refused
    } cases[] = {
        {std::nullopt, 10}, {"1", 1}, {"100", 100}, {"0", 0},  {"101", 0},
        {"-1", 0},          {"", 0},  {"1.5", 0},   {" 5", 0}, {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        const Parsed<BoardQuery> q = ParseBoardQuery("all", c.limit, std::nullopt);
        const std::string what = c.limit ? "\"" + *c.limit + "\"" : "no limit";
        if (c.expected == 0) {
            EXPECT_FALSE(q.value) << what;
            EXPECT_EQ(q.reason, Reason::BadRequest) << what;
        } else {
            ASSERT_TRUE(q.value) << what;
            EXPECT_EQ(q.value->limit, c.expected) << what;
        }
    }
}

TEST(ServerDailyChallengeTest, TheDaysSeedAndPlanetAreTheKeyedDigestOfItsDate) {
    // HMAC-SHA256(secret, "orbit-rush daily " + date) worked out apart from this code (Python's
    // hmac): the first four bytes without their top bit are the seed, the fifth picks the planet.
    const struct {
        // Two rows share a date and two pairs share a secret, so either input alone must change
        // the seed.
        const char* secret;
        const char* date;
        uint32_t seed;
        // The fifth byte is left visible before its remainder: 57 % 4 is 1, and 116 % 4 is 0.
        int planet;  // of 4
        // The midnight UTC that closes the date, in unix seconds: 1931212800 is the start of
        // 2031-03-14.
        long long ends;
    } cases[] = {
        {"sixteen bytes at least", "2031-03-13", 995070534, 57 % 4, 1931212800},
        {"sixteen bytes at least", "2031-03-14", 1645304683, 116 % 4, 1931299200},
        {"the first secret of thirty bytes", "2031-03-14", 1274399753, 130 % 4, 1931299200},
        {"the first secret of thirty bytes", "2024-02-29", 1946374940, 101 % 4, 1709251200},
    };
    for (const auto& c : cases) {
        const DailyChallenge d = ChallengeOf(c.secret, c.date, 4);
        EXPECT_EQ(d.seed, c.seed) << c.secret << ", " << c.date;
        EXPECT_EQ(d.planet, c.planet) << c.secret << ", " << c.date;
        EXPECT_EQ(d.board, std::string("daily-") + c.date);
        EXPECT_EQ(d.ends, c.ends) << c.date;
    }
}

}  // namespace
}  // namespace orbit::server
