#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

std::string DeviceId(int i) {
    // Room for 32 hex digits and the terminating zero. The padding makes ids sort as strings in
    // the order of their indices, which the tie rule in Expected relies on: 10 becomes 31 zeros
    // and an "a".
    char id[33];
    std::snprintf(id, sizeof id, "%032x", i);
    return id;
}

/// Best scores about the edges of the storages' score buckets of 256, with ties across devices.
/// Device 1 then improves from the first bucket into the fourth.
const std::vector<long long> kScores{0,   1,   255, 255, 256,   256, 256,   257,
                                     511, 512, 767, 768, 40000, 255, 70000, 1};
// With buckets of 256, 800 / 256 = 3, so device 1 moves from bucket 0 to bucket 3, the one that
// 768 begins.
constexpr long long kImproved = 800;

struct Row {
    long long rank;
    std::string device;
    long long score;
};

/// The run that set device `i`'s best: the devices reached their scores in the order of their
/// ids, so ties rank the smaller id first.
long long RunOf(size_t i) {
    return static_cast<long long>(i) + 1;
}

/// The board as it must read: best first, equal scores by who reached them first.
std::vector<Row> Expected() {
    std::vector<Row> rows;
    for (size_t i = 0; i < kScores.size(); ++i)
        rows.push_back({0, DeviceId(static_cast<int>(i)), i == 1 ? kImproved : kScores[i]});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.score != b.score ? a.score > b.score : a.device < b.device;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].rank = static_cast<long long>(i) + 1;
    return rows;
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

/// The scores written into a SQLite file the way the server's storage keeps them.
void FillSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The server's verifier writes as it polls for runs.
    sqlite3_busy_timeout(db, 5000);
    for (size_t i = 0; i < kScores.size(); ++i) {
        const std::string id = DeviceId(static_cast<int>(i));
        Exec(db, "INSERT INTO devices (id, name, key) VALUES ('" + id + "', 'P" +
                     std::to_string(i) + "', '')");
        Exec(db, "INSERT INTO best VALUES ('all', '" + id + "', " + std::to_string(kScores[i]) +
                     ", " + std::to_string(RunOf(i)) + ")");
    }
    Exec(db, "UPDATE best SET score = " + std::to_string(kImproved) + " WHERE device = '" +
                 DeviceId(1) + "'");
    sqlite3_close(db);
}

void FillRedis(const std::string& address) {
    redisContext* c = redisConnect("127.0.0.1", std::stoi(address.substr(address.rfind(':') + 1)));
    ASSERT_TRUE(c && !c->err);
    // A member is the run counted down from 10^15, then the device.
    auto member = [](size_t i) {
        char text[64];
        std::snprintf(text, sizeof text, "%015lld:%s", 1'000'000'000'000'000LL - RunOf(i),
                      DeviceId(static_cast<int>(i)).c_str());
        return std::string(text);
    };
    for (size_t i = 0; i < kScores.size(); ++i) {
        const std::string id = DeviceId(static_cast<int>(i));
        freeReplyObject(
            redisCommand(c, "ZADD orbit:board:all %lld %s", kScores[i], member(i).c_str()));
        freeReplyObject(redisCommand(c, "HSET orbit:best:all %s %lld", id.c_str(), RunOf(i)));
        const std::string name = "P" + std::to_string(i);
        freeReplyObject(redisCommand(c, "HSET orbit:device:%s name %s", id.c_str(), name.c_str()));
    }
    freeReplyObject(redisCommand(c, "ZADD orbit:board:all %lld %s", kImproved, member(1).c_str()));
    redisFree(c);
}

void ExpectRows(const json& got, const std::vector<Row>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what << ": " << got;
    for (size_t i = 0; i < want.size(); ++i) {
        // Read as hexadecimal, the id gives back the index the fill functions used for the name:
        // an id ending in "0e" is 14, hence "P14".
        const std::string name = "P" + std::to_string(std::stoi(want[i].device, nullptr, 16));
        EXPECT_EQ(got[i], json({{"rank", want[i].rank},
                                {"name", name},
                                {"score", want[i].score},
                                {"device", want[i].device}}))
            << what << ", row " << i;
    }
}

/// The top rows, and every device's neighbours: at the top, at the bottom and in between.
void ExpectBoard(const TestServer& server) {
    auto client = server.Client();
    const std::vector<Row> all = Expected();
    const auto top = client.Get("/v1/boards/all?limit=100");
    ASSERT_TRUE(top && top->status == 200);
    ExpectRows(json::parse(top->body)["rows"], all, "top 100");
    for (size_t i = 0; i < all.size(); ++i) {
        const auto res = client.Get(("/v1/boards/all?limit=1&around=" + all[i].device).c_str());
        ASSERT_TRUE(res && res->status == 200);
        // The window is two rows on either side, cut off at the ends; the test for i < 2 keeps the
        // unsigned subtraction from wrapping. Of the 16 rows, i = 0 expects rows 0 to 2, i = 5
        // rows 3 to 7 and i = 15 rows 13 to 15.
        const size_t first = i < 2 ? 0 : i - 2;
        ExpectRows(json::parse(res->body)["around"],
                   {all.begin() + static_cast<long>(first),
                    all.begin() + static_cast<long>(std::min(all.size(), i + 3))},
                   "around rank " + std::to_string(i + 1));
    }
    // Index 999 lies outside the list, so this device has no score; the answer must be a 200 with
    // an empty list, not an error.
    const auto none = client.Get(("/v1/boards/all?around=" + DeviceId(999)).c_str());
    ASSERT_TRUE(none && none->status == 200);
    EXPECT_EQ(json::parse(none->body)["around"], json::array());
}

// ExpectBoard sends 18 requests in a row from one address: the top, 16 neighbourhoods and an
// unknown device.
const std::vector<std::string> kUnlimited{"--rate-address", "1000000"};

class BoardRankTest : public ::testing::TestWithParam<StorageKind> {};

TEST_P(BoardRankTest, RanksAndNeighboursFollowTheScoresAndTheirTies) {
    TempDir dir;
    const TestStorage storage(GetParam(), dir.Path());
    const TestServer server(storage, dir.Path(), kUnlimited);
    // The second argument is the value of --db or --redis: the file's path or the server's
    // address.
    const std::vector<std::string> args = storage.ServerArgs();
    if (GetParam() == StorageKind::Sqlite)
        FillSqlite(args[1]);
    else
        FillRedis(args[1]);
    ExpectBoard(server);
}

INSTANTIATE_TEST_SUITE_P(Storages, BoardRankTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

// A file written before the scores were counted in buckets is counted when it is opened.
TEST(SqliteBoardRankTest, AFileWithoutScoreCountsIsCountedOnOpening) {
    TempDir dir;
    const TestStorage storage(StorageKind::Sqlite, dir.Path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storage.ServerArgs()[1].c_str(), &db), SQLITE_OK);
    // Only these two tables are created, without any score counts, and FillSqlite runs before the
    // server starts, so the server meets the rows for the first time when it opens the file.
    Exec(db,
         "CREATE TABLE devices (id TEXT PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL);"
         "CREATE TABLE best (board TEXT NOT NULL, device TEXT NOT NULL, score INTEGER NOT NULL, "
         "run INTEGER NOT NULL, PRIMARY KEY (board, device))");
    sqlite3_close(db);
    FillSqlite(storage.ServerArgs()[1]);
    const TestServer server(storage, dir.Path(), kUnlimited);
    ExpectBoard(server);
}

}  // namespace
}  // namespace orbit::test
