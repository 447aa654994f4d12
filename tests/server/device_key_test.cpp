/*
 * Checks that what the storage keeps of a device cannot sign for it, and that a storage laid out
 * in the former way still serves its boards. The tests reach into the storage directly, through
 * sqlite3 or hiredis, to read what a server wrote or to lay down old data before one starts, then
 * judge by the reasons in the HTTP answers. There "unauthorised" means the signature was refused,
 * while "damaged" means it passed and the run was read. The posted body and the signed text must
 * be the same, or every signature would fail for the wrong reason.
 */
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/Crypto.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

/// A run submission signed with `signature` as `device`, at `time`.
httplib::Result SubmitSigned(httplib::Client& client, const std::string& device, long long time,
                             const std::string& signature) {
    // This body is repeated in the signed text of OldKindSignature and of the first test: a change
    // to one must be made to all, or the refusals prove nothing.
    return client.Post("/v1/runs",
                       {{"X-Orbit-Device", device},
                        {"X-Orbit-Time", std::to_string(time)},
                        {"X-Orbit-Signature", signature}},
                       R"({"claim":1,"replay":"AAAA"})", "application/json");
}

/// What a client of before signed: HMAC-SHA256 under the stored key.
std::string OldKindSignature(const std::string& key, long long time) {
    // A key that is not hexadecimal is used as its raw bytes, so any stored value, a name for
    // instance, can be tried as a key.
    return server::HmacSha256Hex(
        server::FromHex(key).value_or(key),
        SignedText("POST", "/v1/runs", time, R"({"claim":1,"replay":"AAAA"})"));
}

int RedisPort(const TestStorage& storage) {
    const std::string address = storage.ServerArgs()[1];
    return std::stoi(address.substr(address.rfind(':') + 1));
}

/// Every value the storage keeps of `device`.
std::vector<std::string> StoredValues(const TestStorage& storage, StorageKind kind,
                                      const std::string& device) {
    std::vector<std::string> values;
    if (kind == StorageKind::Sqlite) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(storage.ServerArgs()[1].c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        // Takes all columns, so one added to the table later is tried as a key without a change
        // here.
        sqlite3_prepare_v2(db, "SELECT * FROM devices WHERE id = ?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, device.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(s);
        sqlite3_close(db);
    } else {
        redisContext* c = redisConnect("127.0.0.1", RedisPort(storage));
        // The reply alternates field names and values, so the names end up in the list too and are
        // merely tried as keys like the rest.
        auto* r =
            static_cast<redisReply*>(redisCommand(c, "HGETALL orbit:device:%s", device.c_str()));
        for (size_t i = 0; r && i < r->elements; ++i)
            values.emplace_back(r->element[i]->str, r->element[i]->len);
        freeReplyObject(r);
        redisFree(c);
    }
    return values;
}

class DeviceKeyTest : public ::testing::TestWithParam<StorageKind> {
protected:
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
};

// Whoever copies the storage learns every device's public key and nothing that signs: each value
// it keeps, tried as a private key or as the shared key of before, is refused.
TEST_P(DeviceKeyTest, NothingTheStorageKeepsSignsARequestTheServerAccepts) {
    const TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    const TestDevice device = TestDevice::Register(client, "Victim");
    const std::vector<std::string> stored = StoredValues(storage_, GetParam(), device.id);
    // With an empty list the loop below would pass without having tried a single forgery.
    ASSERT_FALSE(stored.empty());
    for (const std::string& value : stored) {
        // Searches inside the value, so a private key stored as part of something longer is found
        // as well.
        EXPECT_EQ(value.find(device.privateKey), std::string::npos) << "the private key is stored";
        // Taken afresh for each value, so that a refusal is due to the signature and not to an old
        // time.
        const long long time = Now();
        const std::string text =
            SignedText("POST", "/v1/runs", time, R"({"claim":1,"replay":"AAAA"})");
        for (const std::string& forged : {SignText(value, text), OldKindSignature(value, time)}) {
            // No signature came of this value, so there is nothing to send.
            if (forged.empty())
                continue;
            EXPECT_EQ(ReasonOf(SubmitSigned(client, device.id, time, forged)), "unauthorised")
                << "signed with the stored \"" << value << "\"";
        }
    }
    // The device itself still signs: its submission is read, and found damaged.
    EXPECT_EQ(ReasonOf(device.Post(client, "/v1/runs", R"({"claim":1,"replay":"AAAA"})")),
              "damaged");
}

// A storage written before devices had key pairs: its boards and names stay, its devices, which
// signed with a secret's key, sign nothing now, and new devices register beside them.
TEST_P(DeviceKeyTest, AStorageOfBeforeKeepsItsBoardsAndRefusesItsDevicesSignatures) {
    const std::string old = std::string(32, 'e');
    // The digest is hexadecimal, so OldKindSignature decodes it to 32 bytes and signs with those.
    const std::string key = server::Sha256Hex("a secret the server once gave");
    // The old data must be in place before the server below starts, so that it opens a storage
    // that already has devices and a board.
    if (GetParam() == StorageKind::Sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(storage_.ServerArgs()[1].c_str(), &db), SQLITE_OK);
        const std::string sql =
            "CREATE TABLE devices (id TEXT PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL);"
            "CREATE TABLE best (board TEXT NOT NULL, device TEXT NOT NULL, score INTEGER NOT NULL, "
            "run INTEGER NOT NULL, PRIMARY KEY (board, device));"
            "INSERT INTO devices VALUES ('" +
            old + "', 'Old', '" + key +
            "');"
            "INSERT INTO best VALUES ('all', '" +
            old + "', 500, 0);";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        redisContext* c = redisConnect("127.0.0.1", RedisPort(storage_));
        // A failed connection can come back as a null context or as one with its error set, so
        // both are looked at.
        ASSERT_TRUE(c && !c->err);
        freeReplyObject(
            redisCommand(c, "HSET orbit:device:%s name Old key %s", old.c_str(), key.c_str()));
        freeReplyObject(redisCommand(c, "ZADD orbit:board:all 500 %s", old.c_str()));
        redisFree(c);
    }
    const TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    const auto board = client.Get("/v1/boards/all");
    ASSERT_TRUE(board && board->status == 200);
    // The whole row is compared: the score comes from the board's entry and the name from the
    // device's record, so both must have survived.
    EXPECT_EQ(json::parse(board->body)["rows"],
              json::parse(R"([{"rank":1,"name":"Old","score":500,"device":")" + old + "\"}]"));

    // The signature is made with the very key the storage holds for this device, so the refusal is
    // of the old kind of signature and not of a wrong key.
    const long long time = Now();
    EXPECT_EQ(ReasonOf(SubmitSigned(client, old, time, OldKindSignature(key, time))),
              "unauthorised");
    // The rename is a signed request, so its 200 shows that the new device's key was stored and is
    // used in the old storage.
    const TestDevice fresh = TestDevice::Register(client, "Fresh");
    const auto renamed = fresh.Post(client, "/v1/devices/name", R"({"name":"Fresh Two"})");
    EXPECT_TRUE(renamed && renamed->status == 200) << ReasonOf(renamed);
}

INSTANTIATE_TEST_SUITE_P(Storages, DeviceKeyTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test
