/*
 * Checks the parts of the score server exchange as plain values, with no connection made: digests,
 * Base64, URL and name rules, built requests and parsed answers. Requests are compared by URL,
 * body, headers and the text to be signed. Answers are hand-filled HttpResponse values passed to
 * the parsers. Board, daily and replay parsers give an empty result for an answer they cannot use,
 * while a submit answer is sorted into a verdict.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/net/Base64.h"
#include "platform/net/DeviceSigner.h"
#include "platform/net/ServerApi.h"
#include "platform/net/Sha256.h"

namespace orbit {
namespace {

TEST(Sha256Test, StandardVectorsAcrossBlockAndPaddingBoundaries) {
    struct Case {
        std::string data;
        const char* digest;
    };
    // Padding adds at least 9 bytes, a marker and an 8-byte length, to blocks of 64. The 112-byte
    // message leaves 48 in its second block, and 48 + 9 = 57 still fits. The million bytes fill
    // exactly 15625 blocks, so their padding needs a block of its own.
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the block, padding takes a second one.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Sha256(c.data)), c.digest) << c.data.size() << " bytes";
}

TEST(Base64Test, StandardVectors) {
    // The letters go through each remainder of the length by 3: one byte over gives two padding
    // signs, two give one, none gives none. The last row states its length because a zero byte
    // would end the literal early, and its answer uses both '+' and '/'.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\x00\xfe", 3), "/wD+"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64(plain), encoded);
        EXPECT_EQ(FromBase64(encoded), plain) << encoded;
    }
}

TEST(Base64Test, OnlyTheCanonicalFormIsDecoded) {
    // In "Zh==" the h is 33, binary 100001, and only its top two bits belong to the byte. Ignoring
    // the other four would decode it to "f", just like "Zg==", so leftover bits must be zero; the
    // R in "T1JCSVR=" fails the same way. The other strings break the length, the place of the
    // padding or the alphabet.
    for (const char* bad : {"T1JCSVR=", "T1JCSVQ", "T1JC SVQ=", "T1J=CSVQ",
                            "====", "T1JCSVQ==", "Zg=A", "Zh==", "Zm9v\n", "Zm-v"})
        EXPECT_FALSE(FromBase64(bad)) << bad;
}

TEST(ServerApiTest, UrlsOfTheServer) {
    for (const char* good :
         {"http://127.0.0.1:8787", "https://scores.example.org/orbit/", "http://[::1]:8787"})
        EXPECT_TRUE(server::ValidUrl(good)) << good;
    // The endpoint path is appended to this base, so a query in it would end up in front of that
    // path. The other strings have no http or https scheme, no host, or a space.
    for (const char* bad : {"", "127.0.0.1:8787", "ftp://host", "http://", "http:///path",
                            "http://host/a b", "http://host/?q=1", "file:///etc/passwd"})
        EXPECT_FALSE(server::ValidUrl(bad)) << bad;
}

TEST(ServerApiTest, DisplayNamesKeepOnlyWhatTheServerTakes) {
    // Characters outside the set are dropped, not replaced: '@' and ';' go while the inner space
    // stays. Spaces at the ends go too, 40 letters are cut to 24, and a name with nothing left
    // becomes "Player".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ann", "ann"},
        {"  j.doe-2_x  ", "j.doe-2_x"},
        {"eve@host; DROP", "evehost DROP"},
        {std::string(40, 'z'), std::string(24, 'z')},
        {"\xc3\xa9\xc3\xa9", "Player"},
        {"", "Player"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(server::DisplayName(name), shown) << name;
}

TEST(ServerApiTest, ARequestUnderAPathPrefixIsSignedOverTheFullPath) {
    const std::vector<uint8_t> replay = {1, 2, 3};
    server::SignedRequest r =
        server::SubmitRun("http://host:1/game/", 42, replay, std::string(32, 'a'), 1000);
    EXPECT_EQ(r.request.url, "http://host:1/game/v1/runs");
    // Bytes 1, 2, 3 split into the six-bit groups 0, 16, 8, 3, which are A, Q, I, D.
    EXPECT_EQ(r.request.body, "{\"claim\":42,\"replay\":\"AQID\"}");
    // The signed path starts at /game, not at /v1, and the body is the exact string being sent.
    // Changing either after this text is made would leave the signature covering something else.
    EXPECT_EQ(r.text, SignedText("POST", "/game/v1/runs", 1000, r.request.body));
    server::AddSignature(r, "sig");
    // Looking up a missing header in the map gives an empty string, so a lost header fails its
    // comparison below.
    std::map<std::string, std::string> headers(r.request.headers.begin(), r.request.headers.end());
    EXPECT_EQ(headers["X-Orbit-Device"], std::string(32, 'a'));
    EXPECT_EQ(headers["X-Orbit-Time"], "1000");
    EXPECT_EQ(headers["X-Orbit-Signature"], "sig");
}

TEST(ServerApiTest, SubmitAnswersAreSortedIntoAcceptedFinalAndRetry) {
    using server::Verdict;
    struct Case {
        int status;
        const char* body;
        const char* date;
        Verdict verdict;
    };
    // This is 14 Nov 2023 22:13:20 GMT, so the 23:13:20 date in the table is 3600 s ahead of it.
    constexpr long long kNow = 1'700'000'000;
    const std::vector<Case> cases = {
        {200, R"({"accepted":true,"reason":"","score":900,"rank":3,"board":"all"})", "",
         Verdict::Accepted},
        {409, R"({"accepted":false,"reason":"duplicate","message":"seen"})", "", Verdict::Refused},
        {422, R"({"accepted":false,"reason":"mismatch","message":"no"})", "", Verdict::Refused},
        {400, "not json at all", "", Verdict::Refused},
        {401, R"({"accepted":false,"reason":"unauthorised"})", "", Verdict::Refused},
        // Our clock is an hour behind the server's: fix the clock, try again.
        {401, R"({"accepted":false,"reason":"unauthorised"})", "Tue, 14 Nov 2023 23:13:20 GMT",
         Verdict::Retry},
        {429, R"({"accepted":false,"reason":"rate_limited"})", "", Verdict::Retry},
        {503, "", "", Verdict::Retry},
        {0, "", "", Verdict::Retry},
        // A 200 that does not say accepted is no acceptance.
        {200, R"({"accepted":"yes"})", "", Verdict::Retry},
        {200, "[1,2,3]", "", Verdict::Retry},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        response.status = c.status;
        response.body = c.body;
        response.date = c.date;
        EXPECT_EQ(server::ParseSubmit(response, kNow).verdict, c.verdict)
            << c.status << " " << c.body;
    }
    // Rows are picked by index: 0 is the acceptance and 5 the 401 with a date. A row inserted
    // before either changes what these checks read.
    HttpResponse ok{200, cases[0].body, "", ""};
    const server::SubmitAnswer accepted = server::ParseSubmit(ok, kNow);
    EXPECT_EQ(accepted.score, 900);
    EXPECT_EQ(accepted.rank, 3);
    HttpResponse skew{401, cases[5].body, cases[5].date, ""};
    EXPECT_EQ(server::ParseSubmit(skew, kNow).serverTime, kNow + 3600);
}

TEST(ServerApiTest, BoardAnswersAreReadDefensively) {
    const std::string own(32, 'c');
    HttpResponse response;
    response.status = 200;
    response.body = R"({"board":"all","rows":[
        {"rank":1,"name":"Ann","score":900,"device":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"rank":"2","name":"Bad rank","score":800},
        {"rank":2,"name":7,"score":-5},
        {"rank":3,"name":")" +
                    std::string(500, 'x') + R"(","score":700},
        "not a row"],
        "around":[{"rank":41,"name":"Me","score":10,"device":")" +
                    own + R"("}]})";
    // Two of the five entries survive. A rank sent as a string, a name sent as a number and an
    // entry that is no object each cost only their own row, while the 500-letter name is cut to 64
    // and kept.
    const auto page = server::ParseBoard(response, own);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rows.size(), 2u);
    EXPECT_EQ(page->rows[0].name, "Ann");
    EXPECT_EQ(page->rows[1].rank, 3);
    EXPECT_EQ(page->rows[1].name.size(), 64u);
    // No entry in rows carries the own device id, so these values can come only from the around
    // list.
    EXPECT_EQ(page->localRank, 41);
    EXPECT_EQ(page->localScore, 10) << "the own best, from around it";

    for (const char* bad : {"", "{}", R"({"rows":5})", "null"}) {
        response.body = bad;
        EXPECT_FALSE(server::ParseBoard(response, own)) << bad;
    }
    // The body now has a rows array, so it is the status that this case tests.
    response.status = 500;
    response.body = R"({"rows":[]})";
    EXPECT_FALSE(server::ParseBoard(response, own));
}

TEST(ServerApiTest, TheDaysChallengeIsReadDefensively) {
    EXPECT_EQ(server::Daily("https://example.org/game/").url, "https://example.org/game/v1/daily");
    HttpResponse response;
    response.status = 200;
    // The seed is 2^31 - 1, the largest accepted, as the next value up is refused below. The end
    // time is 2026-12-26 00:00 UTC, the midnight that closes the date.
    response.body =
        R"({"date":"2026-12-25","seed":2147483647,"planet":3,"board":"daily-2026-12-25",)"
        R"("ends":1798243200})";
    const auto daily = server::ParseDaily(response);
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->date, "2026-12-25");
    EXPECT_EQ(daily->seed, 2147483647u);
    EXPECT_EQ(daily->planet, 3);
    EXPECT_EQ(daily->board, "daily-2026-12-25");

    // Each of the objects departs from the good answer in one respect. Where the date is
    // malformed, the board name repeats it, so the mismatch rule cannot be what refuses it. The
    // end time 1798156800 is 86400 s too early, the start of the day instead of its end.
    const char* bad[] = {
        R"({"date":"2026-12-25","seed":0,"planet":3,"board":"daily-2026-12-25","ends":1798243200})",
        R"({"date":"2026-12-25","seed":2147483648,"planet":3,"board":"daily-2026-12-25","ends":1798243200})",
        R"({"date":"2026-12-25","seed":"7","planet":3,"board":"daily-2026-12-25","ends":1798243200})",
        R"({"date":"2026-12-25","seed":7,"planet":-1,"board":"daily-2026-12-25","ends":1798243200})",
        R"({"date":"2026-12-25","seed":7,"planet":3,"board":"all","ends":1798243200})",
        R"({"date":"2026-12-25","seed":7,"planet":3,"board":"daily-2026-12-24","ends":1798243200})",
        R"({"date":"2026-12-5","seed":7,"planet":3,"board":"daily-2026-12-5","ends":1798243200})",
        R"({"date":"25-12-2026","seed":7,"planet":3,"board":"daily-25-12-2026","ends":1798243200})",
        R"({"date":"2026-12-25","seed":7,"planet":3,"board":"daily-2026-12-25","ends":1798156800})",
        R"({"date":"2026-12-25","seed":7,"planet":3,"board":"daily-2026-12-25"})",
        R"(["2026-12-25"])",
        "",
    };
    for (const char* body : bad) {
        response.body = body;
        EXPECT_FALSE(server::ParseDaily(response)) << body;
    }
    response.status = 404;
    response.body = R"({"reason":"not_found"})";
    EXPECT_FALSE(server::ParseDaily(response));
}

TEST(ServerApiTest, ARunsReplayIsAskedForUnderItsBoardAndRankOnly) {
    struct Case {
        const char* server;
        const char* board;
        int rank;
        const char* url;
    };
    // In the last row '.', '/', '?' and '=' all become percent escapes, so the whole name stays
    // one path segment; letters, digits and '-' pass unchanged.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "daily-2026-12-25", 1,
         "http://127.0.0.1:8080/v1/boards/daily-2026-12-25/runs/1/replay"},
        {"https://example.test/orbit/", "all", 12,
         "https://example.test/orbit/v1/boards/all/runs/12/replay"},
        // A board named by the server never reaches another path or a query.
        {"http://127.0.0.1:8080", "../devices?x=1", 3,
         "http://127.0.0.1:8080/v1/boards/%2E%2E%2Fdevices%3Fx%3D1/runs/3/replay"},
    };
    for (const Case& c : cases) {
        const HttpRequest request = server::RunReplay(c.server, c.board, c.rank);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.url, c.url) << c.board;
    }
    HttpResponse response;
    response.status = 200;
    // The explicit length of 5 keeps the zero byte and the one after it.
    response.body = std::string("ORR\0\x01", 5);
    EXPECT_EQ(server::ParseRunReplay(response)->size(), 5u) << "a replay is bytes, zeros too";
    response.body.clear();
    EXPECT_FALSE(server::ParseRunReplay(response));
    // Any bytes could pass for a replay here, so an error body must be turned away by its status.
    response.status = 404;
    response.body = R"({"error":"not_found"})";
    EXPECT_FALSE(server::ParseRunReplay(response));
}

}  // namespace
}  // namespace orbit
