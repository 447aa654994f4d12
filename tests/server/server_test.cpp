/*
 * Runs a server over HTTP, on SQLite and on Redis, and checks its answers to accepted, refused,
 * repeated, flooding and oversized requests. The suite records two runs of the bot once, and tests
 * copy a run before they edit it; server, storage and directory are new for each test. A typical
 * test starts the server, registers a device, submits signed replay bytes with a claimed score,
 * then reads the board to see what was stored. Two tests on SQLite alone start the server with
 * extra options, for TLS and for calls from another origin.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

/// A server on each storage, and two recorded runs of the bot shared by every test.
class ServerTest : public ::testing::TestWithParam<StorageKind> {
protected:
    static void SetUpTestSuite() {
        // GoogleTest calls this once for the whole suite and not once per storage, so both
        // storages are tested with the same recordings. TearDownTestSuite deletes the directory
        // after the last test.
        runs_ = new TempDir;
        first_ = RecordRun(runs_->Path(), 900, 3);
        second_ = RecordRun(runs_->Path(), 1500, 4);
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }

    // Each test calls this itself, since one of them needs options of its own. Until then server_
    // is null, so Board cannot be used before it.
    void Start(const std::vector<std::string>& extra = {}) {
        server_ = std::make_unique<TestServer>(storage_, dir_.Path(), extra);
    }
    // The query is appended as it stands, so it brings its own question mark, as in "?limit=1". A
    // wrong status is recorded as a failure but the body is still parsed; with no answer the
    // result is a null JSON value.
    json Board(const std::string& query = "") {
        auto client = server_->Client();
        const auto res = client.Get(("/v1/boards/all" + query).c_str());
        EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
        return res ? json::parse(res->body) : json{};
    }

    static inline TempDir* runs_ = nullptr;
    static inline RecordedRun first_;
    static inline RecordedRun second_;
    // The order of these members matters: storage_ is built from dir_.Path(), so dir_ comes first.
    // They are destroyed in reverse, the server before its storage and the storage before the
    // directory.
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
    std::unique_ptr<TestServer> server_;
};

TEST_P(ServerTest, AnAcceptedRunIsRankedUnderItsNameAndItsReplayCanBeDownloaded) {
    Start();
    auto client = server_->Client();
    const TestDevice a = TestDevice::Register(client, "  Ada L.  ");
    const TestDevice b = TestDevice::Register(client, "Bob_2");
    ASSERT_GT(first_.score, 0);
    ASSERT_LT(first_.score, second_.score) << "the longer run scores more";
    RecordedRun low = first_;
    const RecordedRun& high = second_;
    // Any build of the simulation a run needs verifies it.
    Replay elsewhere = ParseBytes(low.bytes);
    // Only the build string changes, not the simulation number, so the run must still be accepted.
    // The download further down must give back these rewritten bytes and not the recorded ones.
    elsewhere.build = "0.0.1+elsewhere";
    low.bytes = ReplayBytes(elsewhere, dir_.Path());

    const auto accepted = a.Submit(client, low.bytes, low.score);
    ASSERT_TRUE(accepted && accepted->status == 200) << (accepted ? accepted->body : "");
    const json answer = json::parse(accepted->body);
    EXPECT_EQ(answer["accepted"], true);
    EXPECT_EQ(answer["score"], low.score);
    EXPECT_EQ(answer["rank"], 1);
    // The read after the second submission has to show two rows, so a board kept unchanged from
    // this read would fail the test.
    EXPECT_EQ(Board()["rows"].size(), 1u) << "a board read before the next run is accepted";
    const auto better = b.Submit(client, high.bytes, high.score);
    ASSERT_TRUE(better && better->status == 200) << (better ? better->body : "");
    EXPECT_EQ(json::parse(better->body)["rank"], 1);

    const json board = Board("?limit=10&around=" + a.id);
    ASSERT_EQ(board["rows"].size(), 2u);
    EXPECT_EQ(board["rows"][0]["name"], "Bob_2");
    EXPECT_EQ(board["rows"][1]["name"], "Ada L.") << "the name is kept trimmed";
    EXPECT_EQ(board["rows"][1]["rank"], 2);
    EXPECT_EQ(board["rows"][1]["score"], low.score);
    ASSERT_EQ(board["around"].size(), 2u) << "the rows around a device hold its own";
    EXPECT_EQ(board["around"][1]["device"], a.id);
    EXPECT_EQ(Board("?limit=1")["rows"].size(), 1u);

    // The 2 in the path is a rank on the board, not a run's id: rank 2 is the lower run, sent by
    // device a.
    const auto replay = client.Get("/v1/boards/all/runs/2/replay");
    ASSERT_TRUE(replay && replay->status == 200);
    EXPECT_TRUE(replay->body == low.bytes) << "the replay as it was submitted";
    EXPECT_EQ(replay->get_header_value("Content-Type"), "application/octet-stream");

    const auto renamed = a.Post(client, "/v1/devices/name", R"({"name":"Ada"})");
    ASSERT_TRUE(renamed && renamed->status == 200);
    EXPECT_EQ(Board()["rows"][1]["name"], "Ada");
}

/// One submission the server must refuse, and why.
struct Refusal {
    const char* what;
    const char* reason;
    int status;
};

TEST_P(ServerTest, EveryRefusalGivesItsReasonAndStoresNothing) {
    Start();
    auto client = server_->Client();
    const TestDevice device = TestDevice::Register(client, "Mallory");
    const Replay recorded = ParseBytes(first_.bytes);
    // Each edit starts from a fresh copy and is written out again as a whole replay file, so the
    // server has to refuse it for the field that changed and not for a damaged file.
    auto edited = [&](auto change) {
        Replay r = recorded;
        change(r);
        return ReplayBytes(r, dir_.Path());
    };
    std::string damaged = first_.bytes;
    damaged[damaged.size() / 2] ^= 0x40;
    const std::string small = R"({"claim":1,"replay":"AAAA"})";
    // Two cases below are built around its length of 64 hex digits: cutting off two leaves 31
    // bytes, while 64 capitals have the right length and are refused for their case alone.
    const std::string key = MakeDeviceKey().publicKey;
    // The name goes into the JSON as given, so callers pass it with its quotes, while the key gets
    // its quotes here.
    auto Register = [&](const std::string& name, const std::string& publicKey) {
        return client.Post("/v1/devices", R"({"name":)" + name + R"(,"key":")" + publicKey + "\"}",
                           "application/json");
    };

    struct Case {
        Refusal expected;
        std::function<httplib::Result()> send;
    };
    // The requests are sent in this order to one server, and none may leave a row behind: the last
    // case asks for the replay at rank 1 and expects not_found.
    const std::vector<Case> cases = {
        {{"a claim above the replay's score", "mismatch", 422},
         [&] { return device.Submit(client, first_.bytes, first_.score + 1); }},
        {{"an edited replay", "mismatch", 422},
         [&] {
             return device.Submit(client, edited([](Replay& r) { r.finalHash ^= 1; }),
                                  first_.score);
         }},
        {{"a saved game the game cannot hold", "mismatch", 422},
         [&] {
             return device.Submit(client, edited([](Replay& r) {
                                      r.store.push_back({"Coin", true, 0, 1e15f});
                                  }),
                                  first_.score);
         }},
        {{"another simulation's replay", "build", 400},
         [&] {
             return device.Submit(client,
                                  edited([](Replay& r) { r.simulation = kSimulationVersion + 1; }),
                                  first_.score);
         }},
        {{"another format version", "format", 400},
         [&] {
             return device.Submit(client, edited([](Replay& r) { r.formatVersion = 99; }),
                                  first_.score);
         }},
        {{"a damaged file", "damaged", 400},
         [&] { return device.Submit(client, damaged, first_.score); }},
        {{"a run longer than the limit", "too_long", 422},
         [&] {
             return device.Submit(client, edited([](Replay& r) {
                                      // Adds 30 * 60 * 60 = 108000 frames of 1/60 second, which is
                                      // 1800 seconds or 30 minutes on top of the recorded run.
                                      // frameCount rises by the same number to stay in step with
                                      // the frames.
                                      FrameWriter w(r.frames);
                                      for (int i = 0; i < 30 * 60 * 60; ++i)
                                          w.BeginFrame(1.0f / 60.0f);
                                      r.frameCount += 30 * 60 * 60;
                                      r.hashes.clear();
                                  }),
                                  first_.score);
         }},
        {{"malformed JSON", "bad_request", 400},
         [&] { return device.Post(client, "/v1/runs", R"({"claim":1,"replay":)"); }},
        {{"a replay that is not base64", "bad_request", 400},
         [&] { return device.Post(client, "/v1/runs", R"({"claim":1,"replay":"#not"})"); }},
        {{"a negative claim", "bad_request", 400},
         [&] { return device.Post(client, "/v1/runs", R"({"claim":-5,"replay":"AAAA"})"); }},
        {{"a wrong signature", "unauthorised", 401},
         [&] {
             // The id stays that of the registered device but the private key is from a new pair,
             // so the signature does not fit the registered public key.
             TestDevice forged = device;
             forged.privateKey = MakeDeviceKey().privateKey;
             return forged.Submit(client, first_.bytes, first_.score);
         }},
        {{"a time outside the window", "unauthorised", 401},
         [&] { return device.Post(client, "/v1/runs", small, Now() - 301); }},
        {{"an unknown device", "unauthorised", 401},
         [&] {
             TestDevice stranger = device;
             stranger.id = std::string(32, 'a');
             return stranger.Submit(client, first_.bytes, first_.score);
         }},
        {{"no signature", "unauthorised", 401},
         [&] { return client.Post("/v1/runs", small, "application/json"); }},
        {{"a bad display name", "bad_request", 400},
         [&] { return Register(R"("<script>")", key); }},
        {{"an empty display name", "bad_request", 400}, [&] { return Register(R"("   ")", key); }},
        {{"a registration without a key", "bad_request", 400},
         [&] { return client.Post("/v1/devices", R"({"name":"Ann"})", "application/json"); }},
        {{"a key that is not 32 bytes in hex", "bad_request", 400},
         [&] { return Register(R"("Ann")", key.substr(2)); }},
        {{"a key in capitals", "bad_request", 400},
         [&] { return Register(R"("Ann")", std::string(64, 'A')); }},
        {{"a name of 25 characters", "bad_request", 400},
         [&] {
             return device.Post(client, "/v1/devices/name",
                                R"({"name":"abcdefghijklmnopqrstuvwxy"})");
         }},
        {{"an unknown board", "bad_request", 400}, [&] { return client.Get("/v1/boards/day"); }},
        {{"a limit above 100", "bad_request", 400},
         [&] { return client.Get("/v1/boards/all?limit=101"); }},
        {{"a rank with no row", "not_found", 404},
         [&] { return client.Get("/v1/boards/all/runs/1/replay"); }},
    };
    for (const Case& c : cases) {
        // A request that gets no answer gives an empty Result, which counts as status 0 and fails
        // the comparison, while the loop goes on to the next case.
        const httplib::Result res = c.send();
        EXPECT_EQ(ReasonOf(res), c.expected.reason) << c.expected.what;
        EXPECT_EQ(res ? res->status : 0, c.expected.status) << c.expected.what;
        if (res) {
            EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << c.expected.what;
        }
        // The std::string makes this compare the text; two char pointers would be compared by
        // address.
        if (res && c.expected.reason == std::string("build")) {
            // The semicolon is part of the search so that the number has to match to its end:
            // without it, simulation 12 would also be found in 123.
            const std::string needs =
                "It needs simulation " + std::to_string(kSimulationVersion + 1) + ";";
            EXPECT_NE(json::parse(res->body)["message"].get<std::string>().find(needs),
                      std::string::npos)
                << res->body;
        }
    }
    EXPECT_TRUE(Board()["rows"].empty()) << "no refused run is on the board";
}

TEST_P(ServerTest, TheSameRunAgainGetsItsFirstVerdictAndTheSameSignatureTwiceIsRefused) {
    Start();
    auto client = server_->Client();
    const TestDevice a = TestDevice::Register(client, "First");
    const long long time = Now();
    const auto first = a.Submit(client, first_.bytes, first_.score, time);
    ASSERT_EQ(first->status, 200);
    // The rename is signed with the time of the submission but has another path and body, so it is
    // a different request and passes. Sent a second time it is refused, although the name itself
    // is allowed.
    EXPECT_EQ(ReasonOf(a.Post(client, "/v1/devices/name", R"({"name":"Once"})", time)),
              "no reason");
    EXPECT_EQ(ReasonOf(a.Post(client, "/v1/devices/name", R"({"name":"Once"})", time)),
              "unauthorised")
        << "the same signed request again";
    // An answer lost on the way, the run sent again in the same second or a later one: it is
    // answered as it was, and counted once.
    for (const long long at : {time, time - 1}) {
        // A repeated submission is treated differently from a repeated rename: it gets status 200
        // even with a time already used, and its whole JSON answer must equal the first.
        const auto again = a.Submit(client, first_.bytes, first_.score, at);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200) << again->body;
        EXPECT_EQ(json::parse(again->body), json::parse(first->body));
    }
    const json board = Board();
    ASSERT_EQ(board["rows"].size(), 1u);
    EXPECT_EQ(board["rows"][0]["device"], a.id);
}

TEST_P(ServerTest, FloodsFromOneDeviceAndFromOneAddressAreRateLimited) {
    // Both rates are per minute. A burst is a quarter of the rate, so 2 for the device and 10 for
    // the address, and a token comes back every 7.5 and every 1.5 seconds.
    Start({"--rate-device", "8", "--rate-address", "40"});
    auto client = server_->Client();
    const TestDevice device = TestDevice::Register(client, "Flood");
    // A bucket only fills with time: the requests within its burst pass however slow the
    // machine; the exact burst is the limiter's own test.
    auto limitedAfter = [](const std::vector<std::string>& said, size_t burst) {
        for (size_t i = 0; i < burst; ++i)
            EXPECT_EQ(said[i], "no reason") << "request " << i << " of the burst of " << burst;
        return std::count(said.begin() + static_cast<long>(burst), said.end(), "rate_limited");
    };
    std::vector<std::string> said;
    for (int i = 0; i < 5; ++i)
        said.push_back(ReasonOf(
            device.Post(client, "/v1/devices/name", R"({"name":"F)" + std::to_string(i) + "\"}")));
    EXPECT_GT(limitedAfter(said, 2), 0) << "a device's burst is a quarter of its minute";
    // The address has spent 6 of its burst of 10: the registration and the five renames.
    said.clear();
    // Four of the 20 reads fit in what is left of the burst. The other 16 could all pass only if
    // they came about 1.5 seconds apart.
    for (int i = 0; i < 20; ++i)
        said.push_back(ReasonOf(client.Get("/v1/boards/all")));
    EXPECT_GT(limitedAfter(said, 4), 0);
    const auto res = client.Get("/v1/boards/all");
    EXPECT_EQ(res ? res->status : 0, 429);
}

TEST_P(ServerTest, ABodyOfAHundredMegabytesIsRefusedUnread) {
    Start();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server_->Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Content-Length announces 100 * 1024 * 1024 = 104857600 bytes, yet only the first nine
    // characters of the body follow. A server that waited for the rest would not answer, so the
    // refusal has to rest on the header.
    const std::string head =
        "POST /v1/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: 104857600\r\n\r\n{\"claim\":";
    ASSERT_EQ(send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    // The answer may come in more than one piece; the server closes or stays silent after it.
    timeval wait{10, 0};
    // After 10 seconds without data recv returns -1 and the loop ends, so a silent server fails
    // the checks below and does not hang the test.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char piece[4096];
    ssize_t n = 0;
    // The first closing brace is taken as the end of the JSON error body, so the loop need not
    // wait for the connection to close.
    while (answer.find('}') == std::string::npos && (n = recv(fd, piece, sizeof piece, 0)) > 0)
        answer.append(piece, static_cast<size_t>(n));
    close(fd);
    EXPECT_NE(answer.find("413"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"too_large\""), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(Storages, ServerTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test

namespace orbit::test {
namespace {

TEST(ServerTlsTest, WithACertificateAndKeyTheServerSpeaksHttpsOnly) {
    TempDir dir;
    const std::string cert = dir.Path() + "/cert.pem";
    const std::string key = dir.Path() + "/key.pem";
    // Makes a self-signed certificate valid for one day and a key without a passphrase (-nodes).
    // Both files have to exist before the server starts, since it is given their paths as options.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-keyout " +
        key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    TestStorage storage(StorageKind::Sqlite, dir.Path());
    TestServer server(storage, dir.Path(), {"--tls-cert", cert, "--tls-key", key});
    httplib::SSLClient tls("127.0.0.1", server.Port());
    // No authority known to the client has signed this certificate, so the handshake would fail
    // with verification on.
    tls.enable_server_certificate_verification(false);
    const auto board = tls.Get("/v1/boards/all");
    ASSERT_TRUE(board) << httplib::to_string(board.error());
    EXPECT_EQ(board->status, 200);
    EXPECT_FALSE(server.Client().Get("/v1/boards/all")) << "plain HTTP on the TLS port";
}

// The browser build served from another origin: its preflight and its answers carry the CORS
// headers for the configured origin only.
TEST(ServerCorsTest, OnlyTheConfiguredOriginMayCallFromAPage) {
    TempDir dir;
    TestStorage storage(StorageKind::Sqlite, dir.Path());
    const std::string page = "http://127.0.0.1:8080";
    TestServer server(storage, dir.Path(), {"--cors-origin", page});
    auto client = server.Client();
    // For the origin that is not configured the server still answers 204 and 200, and only the
    // CORS headers are missing. It is the browser that then keeps the answer from the page.
    for (const std::string& origin : {page, std::string("http://elsewhere.test")}) {
        SCOPED_TRACE(origin);
        const bool allowed = origin == page;
        const auto preflight =
            client.Options("/v1/runs", {{"Origin", origin},
                                        {"Access-Control-Request-Method", "POST"},
                                        {"Access-Control-Request-Headers", "x-orbit-signature"}});
        ASSERT_TRUE(preflight);
        EXPECT_EQ(preflight->status, 204);
        // An absent header reads as an empty string, which is why the refused origin is compared
        // with "" here and below.
        EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"),
                  allowed ? origin : "");
        EXPECT_EQ(
            preflight->get_header_value("Access-Control-Allow-Headers").find("X-Orbit-Signature") !=
                std::string::npos,
            allowed);
        const auto board = client.Get("/v1/boards/all", {{"Origin", origin}});
        ASSERT_TRUE(board);
        EXPECT_EQ(board->status, 200);
        EXPECT_EQ(board->get_header_value("Access-Control-Allow-Origin"), allowed ? origin : "");
    }
}

}  // namespace
}  // namespace orbit::test
