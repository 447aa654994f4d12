/*
 * Checks that a run accepted from one device cannot be entered again by another, even after its
 * replay file has been altered. A table of copies pairs a way of altering the file with the
 * refusals that each board may give. The owner's run is submitted first, then ExpectCopiesRefused
 * sends the copies from newly registered devices and finally checks that the board still has one
 * row. The tests do this for the overall board and for the day's board, on both SQLite and Redis.
 */
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <sqlite3.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

/// The file `bytes` hold with its frame records packed at zlib level `level` instead of the
/// game's, its sizes and checksum made right again.
std::string Repacked(const std::string& bytes, int level) {
    const Replay replay = ParseBytes(bytes);
    auto packed = [&](int at) {
        // compressBound gives the largest size the output can need; compress2 then writes the real
        // size back into size, and the resize below cuts the string to it.
        uLongf size = compressBound(replay.frames.size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, replay.frames.data(),
                  replay.frames.size(), at);
        out.resize(size);
        return out;
    };
    // Packing the frames again at level 9 gives the length of the packed block inside the original
    // file. This works only while the game packs at that same level, because the block's position
    // is worked out from this length.
    const std::string game = packed(9);
    // What follows the packed frames: 12 bytes for each state hash and 16 more, the last 4 of them
    // the checksum. With 3 hashes that is 36 + 16 = 52 bytes.
    const size_t tail = replay.hashes.size() * 12 + 4 + 8 + 4;
    const size_t at = bytes.size() - tail - game.size();
    const std::string other = packed(level);
    // The 4 bytes before the packed block hold its size. They are left out here and written again
    // below, lowest byte first, so a size of 0x1234 becomes 34 12 00 00.
    std::string out = bytes.substr(0, at - 4);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(other.size() >> (8 * i));
    out += other;
    // The tail is copied without its last 4 bytes, since the old checksum no longer fits the
    // changed contents.
    out += bytes.substr(bytes.size() - tail, tail - 4);
    // The checksum covers everything written so far, so it has to be computed last, just before it
    // is appended itself.
    const auto crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(crc >> (8 * i));
    return out;
}

/// One way to pass another's run off as one's own, and what each board answers.
struct Copy {
    const char* what;
    std::function<std::string(const std::string& original, const std::string& dir)> make;
    // The reasons accepted on the overall board; one of them is enough. A set with two entries
    // means that either check may be the one to refuse the copy.
    std::set<std::string> onAll;
    std::set<std::string> onTheDay;
};

std::string Edited(const std::string& original, const std::string& dir,
                   const std::function<void(Replay&)>& change) {
    // Decodes the file, lets change alter the fields and encodes it again, so the result is a
    // well-formed file with sizes and checksum that fit the altered contents.
    Replay replay = ParseBytes(original);
    change(replay);
    return ReplayBytes(replay, dir);
}

const std::vector<Copy>& Copies() {
    // Built once, on the first call, and shared by the tests. The steps must keep no state of
    // their own, because they run again for each board and each storage.
    static const std::vector<Copy> copies = {
        {"an unknown setting added",
         [](const std::string& o, const std::string& d) {
             return Edited(o, d, [](Replay& r) { r.settings.push_back({"mine", "1"}); });
         },
         {"format"},
         {"format"}},
        {"the kept state hashes dropped",
         [](const std::string& o, const std::string& d) {
             return Edited(o, d, [](Replay& r) { r.hashes.clear(); });
         },
         {"format"},
         {"format"}},
        {"the frames packed at another zlib level",
         [](const std::string& o, const std::string&) { return Repacked(o, 1); },
         {"format"},
         {"format"}},
        // A key the game writes, at the value it reads when the key is not there.
        {"a stored key added",
         [](const std::string& o, const std::string& d) {
             return Edited(o, d, [](Replay& r) {
                 const StoredEntry added{"HintsFollowed", false, 0, 0.0f};
                 // Inserts before the first greater key, which keeps the store in key order.
                 // Appending at the end could break that order and get the copy refused for its
                 // form instead of for being a copy.
                 r.store.insert(
                     std::find_if(r.store.begin(), r.store.end(),
                                  [&](const StoredEntry& e) { return e.key > added.key; }),
                     added);
             });
         },
         {"copied"},
         {"copied", "mismatch"}},
        // A key let go that was not held: two bytes in the first frame that change nothing, so
        // the run is the original's.
        {"an input event that changes nothing",
         [](const std::string& o, const std::string& d) {
             return Edited(o, d, [](Replay& r) {
                 const std::vector<uint8_t> release{2, 5};
                 r.frames.insert(r.frames.begin() + 5, release.begin(), release.end());
             });
         },
         {"duplicate"},
         {"duplicate"}},
        {"the rewarded videos answering otherwise",
         [](const std::string& o, const std::string& d) {
             return Edited(o, d, [](Replay& r) {
                 // Relies on the first setting being the one for the videos. The value finish
                 // becomes skip, and anything else becomes finish, so the value always changes.
                 r.settings[0].second = r.settings[0].second == "finish" ? "skip" : "finish";
             });
         },
         {"copied"},
         {"copied", "mismatch"}},
        {"unchanged",
         [](const std::string& o, const std::string&) { return o; },
         {"duplicate"},
         {"duplicate"}},
    };
    return copies;
}

class RunIdentityTest : public ::testing::TestWithParam<StorageKind> {
protected:
    static void SetUpTestSuite() {
        runs_ = new TempDir;
        run_ = RecordRun(runs_->Path(), 900, 21);
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }
    // Prints the server's log when a test has failed. It has to happen here, since dir_ and the
    // log in it are gone once the fixture is destroyed.
    void TearDown() override {
        if (HasFailure()) {
            std::ifstream log(dir_.Path() + "/server.log");
            std::cerr << std::string(std::istreambuf_iterator<char>(log), {});
        }
    }

    /// Each copy of `original`, sent by a device of its own, is refused on `board`.
    void ExpectCopiesRefused(const TestServer& server, const std::string& original, long long claim,
                             const std::string& board, bool daily) {
        auto client = server.Client();
        for (const Copy& copy : Copies()) {
            SCOPED_TRACE(copy.what);
            // A new device for each copy, so that a refusal cannot come from what an earlier copy
            // left behind on the same device.
            const TestDevice thief = TestDevice::Register(client, "Thief");
            const std::string bytes = copy.make(original, dir_.Path());
            const auto res = thief.Submit(client, bytes, claim);
            ASSERT_TRUE(res);
            const std::set<std::string>& expected = daily ? copy.onTheDay : copy.onAll;
            EXPECT_TRUE(expected.contains(ReasonOf(res))) << res->status << " " << res->body;
        }
        // The reasons alone would not show a copy that was refused and yet listed, so the board
        // itself must still have only the owner's row.
        const auto top = client.Get(("/v1/boards/" + board).c_str());
        ASSERT_TRUE(top && top->status == 200);
        EXPECT_EQ(json::parse(top->body)["rows"].size(), 1u) << top->body;
    }

    static inline TempDir* runs_ = nullptr;
    static inline RecordedRun run_;
    TempDir dir_;
    // The test parameter picks SQLite or Redis. It is declared after dir_, because it keeps its
    // data under that directory.
    TestStorage storage_{GetParam(), dir_.Path()};
};

TEST_P(RunIdentityTest, EveryCopyOfAnotherDevicesRunIsRefusedOnAll) {
    // The devices here share the loopback address. The high limit per address keeps rate_limited
    // from standing in for the reasons under test.
    const TestServer server(storage_, dir_.Path(), {"--rate-address", "100000"});
    auto client = server.Client();
    const TestDevice owner = TestDevice::Register(client, "Owner");
    // The owner's run must be accepted before a copy is sent, or the first copy would count as the
    // original.
    ASSERT_EQ(owner.Submit(client, run_.bytes, run_.score)->status, 200);
    ExpectCopiesRefused(server, run_.bytes, run_.score, "all", false);

    // The game's own client, on a device of its own, is refused the same way: the file as it is,
    // and another run on the owner's seed (a key held from the first frame).
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string other = Edited(run_.bytes, dir_.Path(), [](Replay& r) {
        // The same kind of two-byte event as in the table above, with bit 0x80 set: 0x85 presses
        // the key where 5 lets it go. Unlike the release, this changes the run, so the answer is
        // copied and not duplicate.
        const std::vector<uint8_t> press{2, 0x80 | 5};
        r.frames.insert(r.frames.begin() + 5, press.begin(), press.end());
    });
    // Field gives the raw JSON text of a value, so the expected strings carry their own quotes.
    for (const auto& [bytes, reason] :
         {std::pair{run_.bytes, "\"duplicate\""}, std::pair{other, "\"copied\""}}) {
        const std::string file = dir_.Path() + "/copy.rpl";
        std::ofstream(file, std::ios::binary) << bytes;
        const auto sent =
            RunGameBinary({"--server", url, "--submit", file, "--claim", std::to_string(run_.score),
                           "--data-dir", dir_.Path() + "/thief"});
        EXPECT_EQ(sent.exitCode, 1) << sent.err;
        EXPECT_EQ(Field(sent.LastLine(), "reason"), reason) << sent.LastLine();
    }
}

TEST_P(RunIdentityTest, EveryCopyOfAnotherDevicesDailyRunIsRefusedOnTheDaysBoard) {
    const TestServer server(storage_, dir_.Path(), {"--rate-address", "100000"});
    auto client = server.Client();
    const auto daily = client.Get("/v1/daily");
    ASSERT_TRUE(daily && daily->status == 200);
    const json challenge = json::parse(daily->body);
    // Longer than the stretch a copy repeats.
    const RecordedRun run = RecordDaily(dir_.Path(), challenge, 900);
    const TestDevice owner = TestDevice::Register(client, "Owner");
    const auto accepted = owner.Submit(client, run.bytes, run.score);
    ASSERT_TRUE(accepted && accepted->status == 200) << (accepted ? accepted->body : "");
    // The challenge names the board of its day, and true picks the onTheDay reasons.
    ExpectCopiesRefused(server, run.bytes, run.score, challenge["board"], true);
}

INSTANTIATE_TEST_SUITE_P(Storages, RunIdentityTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
