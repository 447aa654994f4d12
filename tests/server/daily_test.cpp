/*
 * Runs the real server with its clock moved to moments around 14 March 2031 and checks the daily
 * challenge: what it holds, which day's runs are ranked on which board, and which secret files
 * stop the start. At turns a wanted time into an offset, hands it to a new server and returns both
 * as a Moment, whose submissions are signed with the same offset. The servers of one test share
 * its storage, so a device registered through one Moment can submit through another. Each fixture
 * test runs on SQLite and on Redis.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "content/CatalogueTemplates.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

/// 2031-03-14 00:00:00 UTC; the day before is 2031-03-13.
constexpr long long kPi = 1931212800;
// In seconds, like kPi, so moments are plain sums: kPi + kDay - kHour is 23:00 on the 14th, kPi -
// kDay / 2 is noon on the 13th.
constexpr long long kHour = 3600;
constexpr long long kDay = 24 * kHour;

long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file,
// so a server given the returned path finds the whole text.
std::string WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

/// A server whose clock stands at a chosen moment, and requests signed by its clock.
struct Moment {
    std::unique_ptr<TestServer> server;
    long long offset = 0;

    // A status other than 200 fails the test but the body is still parsed; no answer at all gives
    // a null value.
    json Daily() const {
        auto client = server->Client();
        const auto res = client.Get("/v1/daily");
        EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
        return res ? json::parse(res->body) : json{};
    }
    // The time is taken anew for each call and shifted by the server's own offset, so the
    // signature's time keeps up with the server's clock as both run on.
    httplib::Result Submit(const TestDevice& device, const std::string& replay,
                           long long claim) const {
        auto client = server->Client();
        return device.Submit(client, replay, claim, Now() + offset);
    }
    json Board(const std::string& board, const std::string& query = "") const {
        auto client = server->Client();
        const auto res = client.Get(("/v1/boards/" + board + query).c_str());
        EXPECT_TRUE(res && res->status == 200) << board << ": " << (res ? res->body : "no answer");
        return res ? json::parse(res->body) : json{};
    }
};

class DailyTest : public ::testing::TestWithParam<StorageKind> {
protected:
    /// A server on the test's storage whose clock stands at `at` now.
    Moment At(long long at, std::vector<std::string> extra = {}) {
        // The distance from the real time, not a frozen time: the server's clock runs on from `at`
        // while it starts, so tests pick moments well away from the hour they must not cross.
        const long long offset = at - Now();
        extra.insert(extra.end(), {"--clock-offset", std::to_string(offset)});
        return {std::make_unique<TestServer>(storage_, dir_.Path(), extra), offset};
    }
    // The file ends in a line end that is no part of the secret. Two secrets in one test need two
    // names, or the second overwrites the first.
    std::vector<std::string> Secret(const std::string& name, const std::string& secret) {
        return {"--daily-secret-file", WriteFile(dir_.Path() + "/" + name, secret + "\n")};
    }

    // Declared before storage_, which is built from its path.
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
};

TEST_P(DailyTest, TheChallengeHoldsAllDayAndChangesWithTheDayAndTheSecret) {
    const std::string secret = "the first secret of thirty bytes";
    const auto first = Secret("first", secret);
    // In its last hour: a clock set a few seconds before midnight would pass it while a slow
    // machine starts the server.
    const Moment lastHour = At(kPi + kDay - kHour, first);
    const json day = lastHour.Daily();
    // The seeds and planets (of the catalogue's 4) worked out apart from this code: the first
    // four bytes of HMAC-SHA256(secret, "orbit-rush daily " + date), and the fifth modulo 4.
    ASSERT_EQ(CatalogueTemplates::Get().catalogue.planets.size(), 4u);
    // Compared as a whole object, so a missing or an added field fails too. The end is the next
    // midnight, 1931212800 + 86400 = 1931299200.
    EXPECT_EQ(day, json({{"date", "2031-03-14"},
                         {"seed", 1274399753},
                         {"planet", 2},
                         {"board", "daily-2031-03-14"},
                         {"ends", kPi + kDay}}));
    const long long seed = day["seed"];
    EXPECT_EQ(lastHour.Daily(), day) << "the same day, the same challenge";

    // Half past midnight on the 15th under the same secret. The planet happens to be 2 again, so
    // it is the seed that shows the change.
    const json next = At(kPi + kDay + kHour / 2, first).Daily();
    EXPECT_EQ(next["date"], "2031-03-15");
    EXPECT_EQ(next["seed"], 2133158587);
    EXPECT_EQ(next["planet"], 2);
    const json otherSecret =
        At(kPi + kDay / 2, Secret("second", "another secret, as long")).Daily();
    EXPECT_EQ(otherSecret["date"], "2031-03-14");
    EXPECT_NE(otherSecret["seed"], seed);

    // Without a file, the secret the storage keeps: every server sharing it agrees.
    const Moment one = At(kPi + kDay / 2);
    // Both servers are up at once on one storage and neither is given a file, so equal seeds can
    // only come from a secret they share.
    const Moment two = At(kPi + kDay / 2);
    const json kept = one.Daily();
    EXPECT_EQ(two.Daily()["seed"], kept["seed"]);
    EXPECT_NE(kept["seed"], seed);

    std::ifstream log(dir_.Path() + "/server.log");
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_EQ(logged.find(secret), std::string::npos) << "the secret is never logged";
}

TEST_P(DailyTest, OnlyTodaysAndInItsFirstHourYesterdaysRunsAreRankedOnTheirDaysBoard) {
    const auto secret = Secret("secret", "sixteen bytes at least");
    const Moment noon = At(kPi + kDay / 2, secret);
    const json today = noon.Daily();
    EXPECT_EQ(today["seed"], 1645304683);
    // Yesterday's challenge read at its noon: a clock set seconds before midnight passed it
    // while a slow machine started the server, and "yesterday's" run was today's.
    const json yesterday = At(kPi - kDay / 2, secret).Daily();
    ASSERT_EQ(yesterday["date"], "2031-03-13");
    EXPECT_EQ(yesterday["seed"], 995070534);
    const RecordedRun todays = RecordDaily(dir_.Path(), today);
    const RecordedRun yesterdays = RecordDaily(dir_.Path(), yesterday);
    auto client = noon.server->Client();
    // Early sends only yesterday's run and Late only today's, so the device in a board's row tells
    // which run was ranked there.
    const TestDevice early = TestDevice::Register(client, "Early");
    const TestDevice late = TestDevice::Register(client, "Late");

    // The same bytes go to a server at 01:30 and then to one at 00:30: only the clock differs, so
    // it alone decides between refusal and acceptance.
    const auto afterGrace =
        At(kPi + kHour + kHour / 2, secret).Submit(early, yesterdays.bytes, yesterdays.score);
    ASSERT_EQ(ReasonOf(afterGrace), "wrong_day");
    EXPECT_NE(afterGrace->body.find("grace"), std::string::npos) << afterGrace->body;
    const auto inGrace =
        At(kPi + kHour / 2, secret).Submit(early, yesterdays.bytes, yesterdays.score);
    ASSERT_TRUE(inGrace && inGrace->status == 200) << (inGrace ? inGrace->body : "no answer");
    EXPECT_EQ(json::parse(inGrace->body)["board"], "daily-2031-03-13");

    const Replay recorded = ParseBytes(todays.bytes);
    // Works on a copy of today's run, so each refused case differs from the run accepted later in
    // one thing only.
    auto edited = [&](auto change) {
        Replay r = recorded;
        change(r);
        return ReplayBytes(r, dir_.Path());
    };
    // Changes a setting the replay already has. A name it lacks changes nothing, and the case
    // would then send today's genuine run.
    auto setting = [](Replay& r, const std::string& name, const std::string& value) {
        for (auto& s : r.settings)
            if (s.first == name)
                s.second = value;
    };
    const struct {
        const char* what;
        std::string replay;
        const char* said;
    } refused[] = {
        {"yesterday's after its hour of grace", yesterdays.bytes, "2031-03-13"},
        {"tomorrow's", edited([&](Replay& r) { setting(r, "daily", "2031-03-15"); }), "2031-03-15"},
        {"a day that is no date", edited([&](Replay& r) { setting(r, "daily", "2031-02-30"); }),
         "date"},
        {"another seed", edited([](Replay& r) { r.seed += 1; }), "seed"},
        {"another planet", edited([&](Replay& r) {
             // Not wrapped round, since it only has to differ from today's: planet 3 becomes 4,
             // which is none of the four.
             setting(r, "daily_planet", std::to_string(today["planet"].get<int>() + 1));
         }),
         "planet"},
    };
    // Every case claims today's score, even yesterday's run, and the reason must still be the day:
    // a wrong claim must not hide it.
    for (const auto& c : refused) {
        const auto res = noon.Submit(late, c.replay, todays.score);
        EXPECT_EQ(ReasonOf(res), "wrong_day") << c.what;
        EXPECT_EQ(res ? res->status : 0, 422) << c.what;
        // Without an answer both sides are npos, so the check fails instead of reading a missing
        // body.
        EXPECT_NE(res ? res->body.find(c.said) : std::string::npos, std::string::npos)
            << c.what << ": the message says which";
    }

    // Sent by the device whose five attempts were just refused: they must not count against its
    // genuine run.
    const auto accepted = noon.Submit(late, todays.bytes, todays.score);
    ASSERT_TRUE(accepted && accepted->status == 200) << (accepted ? accepted->body : "no answer");
    const json answer = json::parse(accepted->body);
    EXPECT_EQ(answer["board"], "daily-2031-03-14");
    EXPECT_EQ(answer["rank"], 1);
    // Which of the two runs scored higher is not fixed, so the rank on "all" is looked up instead
    // of written down. It stays null when Late is not among the rows, and no rank equals null.
    json allRank;
    const json all = noon.Board("all", "?around=" + late.id);
    for (const json& row : all["around"])
        if (row["device"] == late.id)
            allRank = row["rank"];
    EXPECT_EQ(answer["all_rank"], allRank);

    const json daily = noon.Board("daily-2031-03-14");
    ASSERT_EQ(daily["rows"].size(), 1u) << "no refused run is on the day's board";
    EXPECT_EQ(daily["rows"][0]["device"], late.id);
    EXPECT_EQ(daily["rows"][0]["score"], todays.score);
    // Yesterday's board can still be read at noon, long after it stopped taking runs.
    const json before = noon.Board("daily-2031-03-13");
    ASSERT_EQ(before["rows"].size(), 1u);
    EXPECT_EQ(before["rows"][0]["device"], early.id);
    EXPECT_EQ(noon.Board("all")["rows"].size(), 2u) << "both daily runs are on \"all\" too";
    const auto replay = client.Get("/v1/boards/daily-2031-03-14/runs/1/replay");
    ASSERT_TRUE(replay && replay->status == 200);
    EXPECT_TRUE(replay->body == todays.bytes);
    // In turn: a day February lacks, a month of one digit, no date, and a name that is no board.
    for (const char* board : {"daily-2031-02-30", "daily-2031-3-14", "daily-", "weekly"})
        EXPECT_EQ(ReasonOf(client.Get((std::string("/v1/boards/") + board).c_str())), "bad_request")
            << board;
}

INSTANTIATE_TEST_SUITE_P(Storages, DailyTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

// A secret file that cannot serve stops the server before it listens, saying why.
TEST(DailySecretFileTest, AnUnreadableOrShortSecretFileIsRefusedAtStart) {
    TempDir dir;
    const struct {
        std::string file;
        const char* said;
    } cases[] = {
        {dir.Path() + "/missing", "cannot read"},
        {WriteFile(dir.Path() + "/short", "fifteen bytes..\n"), "fewer than 16 bytes"},
    };
    for (const auto& c : cases) {
        // Each start truncates this file through the shell's "2>", so a case reads only its own
        // message.
        const std::string log = dir.Path() + "/start.log";
        const std::string command = std::string(ORBIT_SERVER_BINARY) + " --db " + dir.Path() +
                                    "/server.db --port 1 --daily-secret-file " + c.file + " 2>" +
                                    log;
        // The call returns a wait status, not the exit code, hence the macros below. It also
        // blocks until the server ends, so one that went on to serve would hold the test here.
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.file;
        std::ifstream f(log);
        const std::string said(std::istreambuf_iterator<char>(f), {});
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace orbit::test
