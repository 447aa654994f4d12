/*
 * Runs the server binary's admin command on the storage of a live server, and checks its effect in
 * the command's own output and in the server's HTTP answers. Before each test the devices Ada and
 * Bob submit one recorded run each, the higher score being Bob's, so the ranks are known in
 * advance. The recordings are shared by the whole suite, while storage, server and devices are new
 * for each test. Tests that start a second server stop the first beforehand. Each test runs once
 * on SQLite and once on Redis.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/net/Base64.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// An empty status equals no number, so a command that gave no exit status fails a comparison with
// the expected one.
struct AdminResult {
    std::optional<int> status;
    std::string output;
};

/// `orbit-rush-server admin` on `storage` with `args`.
AdminResult Admin(const TestStorage& storage, const std::string& dir,
                  const std::vector<std::string>& args) {
    std::vector<std::string> command{ORBIT_SERVER_BINARY, "admin"};
    for (const std::string& a : storage.ServerArgs())
        command.push_back(a);
    command.insert(command.end(), args.begin(), args.end());
    // The port number is no port here; it only varies the file name from one command to the next.
    const std::string log = dir + "/admin-" + std::to_string(FreeLoopbackPort()) + ".out";
    ChildProcess admin(command, log);
    // The output is read after this wait, once the command has had its time to finish writing.
    const std::optional<int> status = admin.Wait(60s);
    return {status, ReadFile(log)};
}

/// The board's rows as the admin lists them: device to run id.
std::map<std::string, std::string> Listed(const std::string& listing) {
    std::map<std::string, std::string> runs;
    std::istringstream lines(listing);
    std::string line;
    // The heading is taken off and checked first, so that it is not read as a row.
    std::getline(lines, line);
    EXPECT_EQ(line, "rank\tscore\tdevice\trun\tname");
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string rank, score, device, run;
        // Reading stops before the name: it is the last column and may hold spaces, at which >>
        // would split it.
        fields >> rank >> score >> device >> run;
        runs[device] = run;
    }
    return runs;
}

class AdminTest : public ::testing::TestWithParam<StorageKind> {
protected:
    // Recording means running the game, so it is done once for all tests, none of which changes
    // the two runs.
    static void SetUpTestSuite() {
        runs_ = new TempDir;
        first_ = RecordRun(runs_->Path(), 500, 31);
        second_ = RecordRun(runs_->Path(), 700, 32);
        // Bob's run ranks first: the higher scoring of the two, whichever the seeds make it.
        if (first_.score > second_.score)
            std::swap(first_, second_);
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }
    void SetUp() override {
        server_ = std::make_unique<TestServer>(storage_, dir_.Path());
        auto client = server_->Client();
        ada_ = TestDevice::Register(client, "Ada");
        bob_ = TestDevice::Register(client, "Bob");
        // Submit waits for the verdict, so both runs are on the board before a test body starts. A
        // failed ASSERT in SetUp keeps the body from running.
        for (const auto& [device, run] : {std::pair{&ada_, &first_}, std::pair{&bob_, &second_}}) {
            const auto res = device->Submit(client, run->bytes, run->score);
            ASSERT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
        }
    }
    // An answer other than 200 gives an empty list, so the caller's comparison fails with a
    // readable difference instead of an exception.
    std::vector<std::string> Devices() {
        auto client = server_->Client();
        const auto res = client.Get("/v1/boards/all");
        std::vector<std::string> devices;
        const json rows = res && res->status == 200 ? json::parse(res->body)["rows"] : json{};
        for (const json& row : rows)
            devices.push_back(row["device"]);
        return devices;
    }
    AdminResult Run(const std::vector<std::string>& args) {
        return Admin(storage_, dir_.Path(), args);
    }

    static inline TempDir* runs_ = nullptr;
    static inline RecordedRun first_;
    static inline RecordedRun second_;
    // The order of these members matters: the storage is built from the directory and the server
    // from the storage. They are destroyed in reverse, so the server ends before its storage, and
    // the storage before its files go.
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
    std::unique_ptr<TestServer> server_;
    TestDevice ada_;
    TestDevice bob_;
};

TEST_P(AdminTest, TheBoardIsListedWithItsRunsAndADeviceIsExportedWhole) {
    const AdminResult board = Run({"board", "all"});
    ASSERT_EQ(board.status, 0) << board.output;
    const auto runs = Listed(board.output);
    ASSERT_EQ(runs.size(), 2u) << board.output;
    // The text is the start of the first row, rank, score and device with tabs between, as in the
    // heading that Listed checks.
    EXPECT_NE(board.output.find("1\t" + std::to_string(second_.score) + "\t" + bob_.id),
              std::string::npos)
        << board.output;

    const AdminResult exported = Run({"export-device", ada_.id});
    ASSERT_EQ(exported.status, 0) << exported.output;
    const json data = json::parse(exported.output);
    EXPECT_EQ(data["device"], ada_.id);
    EXPECT_EQ(data["name"], "Ada");
    EXPECT_EQ(data["banned"], false);
    ASSERT_EQ(data["runs"].size(), 1u);
    // The board listing and the export are two separate commands, and they must name the run by
    // the same id.
    EXPECT_EQ(data["runs"][0]["id"], runs.at(ada_.id));
    EXPECT_EQ(data["runs"][0]["state"], "done");
    EXPECT_EQ(data["runs"][0]["score"], first_.score);
    // Compared with the bytes that were submitted, so the storage must have kept the replay
    // unchanged.
    EXPECT_EQ(data["runs"][0]["replay"], Base64(first_.bytes));
    ASSERT_EQ(data["boards"].size(), 1u);
    EXPECT_EQ(data["boards"][0]["board"], "all");
    EXPECT_EQ(data["boards"][0]["rank"], 2);
}

TEST_P(AdminTest, ARemovedRunLeavesTheBoardWithItsReplay) {
    // The run ids are read before the removal, because afterwards the board no longer lists Bob's
    // run.
    const auto runs = Listed(Run({"board", "all"}).output);
    const AdminResult removed = Run({"remove-run", runs.at(bob_.id)});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_EQ(Devices(), std::vector<std::string>{ada_.id});
    auto client = server_->Client();
    const auto replay = client.Get("/v1/boards/all/runs/2/replay");
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 404);
    EXPECT_TRUE(json::parse(Run({"export-device", bob_.id}).output)["runs"].empty());
    EXPECT_EQ(Run({"remove-run", runs.at(bob_.id)}).status, 1) << "it is gone";
}

TEST_P(AdminTest, ABannedDeviceLeavesEveryBoardAndItsRunsAreRefused) {
    EXPECT_EQ(Run({"ban", bob_.id}).status, 0);
    EXPECT_EQ(Devices(), std::vector<std::string>{ada_.id});
    auto client = server_->Client();
    // A run with a seed not sent before, so that a repeated submission cannot be the cause of the
    // refusal.
    const RecordedRun another = RecordRun(dir_.Path(), 300, 33);
    const auto refused = bob_.Submit(client, another.bytes, another.score);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(ReasonOf(refused), "banned");
    EXPECT_EQ(json::parse(Run({"export-device", bob_.id}).output)["banned"], true);
}

TEST_P(AdminTest, ADeletedDeviceLeavesNothingBehind) {
    EXPECT_EQ(Run({"delete-device", ada_.id}).status, 0);
    EXPECT_EQ(Devices(), std::vector<std::string>{bob_.id});
    const AdminResult gone = Run({"export-device", ada_.id});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.output.find("no device"), std::string::npos);
    auto client = server_->Client();
    // Ada still holds her private key and signs as before; the 401 therefore shows that the server
    // no longer knows the device.
    const auto unknown = ada_.Post(client, "/v1/devices/name", R"({"name":"Ada again"})");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 401);
    // Bob sends the very replay Ada had sent. It is accepted only if nothing left over from her
    // run stands in its way.
    const auto again = bob_.Submit(client, first_.bytes, first_.score);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body << ": its runs and its seeds went with it";
}

// A replay that is on no board any more is kept for --keep-replays-days; a row's stays.
TEST_P(AdminTest, AReplayOnNoBoardIsDroppedAfterItsDaysAndTheRowsReplaysStay) {
    // The ban takes Bob's run off the board but leaves it in his export, which gives the cleaning
    // a replay to drop.
    EXPECT_EQ(Run({"ban", bob_.id}).status, 0);
    server_.reset();
    // A directory of its own gives the second server its own log, so the line awaited below cannot
    // come from the first.
    const std::string later = dir_.Path() + "/later";
    std::filesystem::create_directory(later);
    // The clock is set 2 * 24 * 60 * 60 = 172800 seconds ahead, two days, so replays stored a
    // moment ago are past the one day they are kept.
    const TestServer server(
        storage_, later,
        {"--clock-offset", std::to_string(2 * 24 * 60 * 60), "--keep-replays-days", "1"});
    // The exports must wait for this line, since the server drops replays while it runs. The count
    // of 1 also shows that Ada's was not among them.
    ASSERT_TRUE(AwaitText(later + "/server.log", "dropped 1 replays"));
    EXPECT_EQ(json::parse(Run({"export-device", bob_.id}).output)["runs"][0]["replay"], "");
    EXPECT_EQ(json::parse(Run({"export-device", ada_.id}).output)["runs"][0]["replay"],
              Base64(first_.bytes));
    auto client = server.Client();
    const auto ghost = client.Get("/v1/boards/all/runs/1/replay");
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->status, 200);
    EXPECT_EQ(ghost->body, first_.bytes);
}

TEST_P(AdminTest, AWrongCommandLineIsRefused) {
    // Status 2 is for a command line that is wrong in itself: no command, an unknown one, too few
    // or too many arguments, or a malformed board name. Status 1 is for a well-formed one that
    // names nothing in the storage.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"promote", "x"}, 2},
        {{"ban"}, 2},
        {{"ban", "a", "b"}, 2},
        {{"board", "../etc"}, 2},
        {{"board", "all", "none"}, 2},
        {{"ban", "no-such-device"}, 1},
        {{"remove-run", "x1"}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.args).status, c.status) << (c.args.empty() ? "" : c.args[0]);
}

TEST_P(AdminTest, ARestoredBackupServesTheSameBoard) {
    const std::vector<std::string> before = Devices();
    ASSERT_EQ(before.size(), 2u);
    TempDir restored;
    std::unique_ptr<TestStorage> copy;
    if (GetParam() == StorageKind::Sqlite) {
        // The backup is taken while the first server still has the database open.
        const AdminResult backup = Run({"backup", restored.Path() + "/server.db"});
        ASSERT_EQ(backup.status, 0) << backup.output;
        copy = std::make_unique<TestStorage>(StorageKind::Sqlite, restored.Path());
    } else {
        EXPECT_EQ(Run({"backup", restored.Path() + "/x"}).status, 1) << "Redis keeps its own";
        // A snapshot, loaded by a redis-server without its append-only file, which then makes
        // one from it.
        RedisCommand(storage_.RedisPort(), "SAVE");
        // SAVE answers only when the snapshot is written, so the file is whole by now. It must be
        // in place before the copy's TestStorage is made, whose constructor starts redis-server.
        std::filesystem::copy_file(dir_.Path() + "/dump.rdb", restored.Path() + "/dump.rdb");
        copy = std::make_unique<TestStorage>(StorageKind::Redis, restored.Path(),
                                             std::vector<std::string>{"--appendonly", "no"});
        RedisCommand(copy->RedisPort(), "CONFIG SET appendonly yes");
    }
    // With the first server gone, the rows below can come only from the copy.
    server_.reset();
    TestServer server(*copy, restored.Path());
    auto client = server.Client();
    const auto res = client.Get("/v1/boards/all");
    ASSERT_TRUE(res && res->status == 200);
    std::vector<std::string> after;
    // Kept in a variable of its own: a loop straight over an element of the parsed temporary could
    // outlive the temporary.
    const json rows = json::parse(res->body)["rows"];
    for (const json& row : rows)
        after.push_back(row["device"]);
    EXPECT_EQ(after, before);
    // Signed with the key from before the backup, so a 200 needs Ada's device and public key in
    // the copy, which the board alone would not show.
    const auto renamed = ada_.Post(client, "/v1/devices/name", R"({"name":"Ada L"})");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, 200) << "the devices came along";
}

INSTANTIATE_TEST_SUITE_P(Storages, AdminTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
