/*
 * Checks two steps of request handling without a running server: signing a request and tidying a
 * display name. The signature test derives a key from a device secret, signs one request, then
 * moves the clock, the query and the body away from what was signed, one at a time. The name test
 * runs a table of raw names through ValidName, which gives the tidied name or nothing.
 */
#include <gtest/gtest.h>

#include "server/Crypto.h"
#include "server/Requests.h"
#include "server/Signature.h"

namespace orbit::server {
namespace {

TEST(SignatureTest, TheSignatureIsTheOneTheWireContractDefines) {
    // Worked out apart from this code (Python's hashlib and hmac), as a client computes it.
    const std::string secret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    // Sign takes this derived key and not the secret itself, so a slip in the derivation shows
    // here first.
    const std::string key = SigningKeyHex(secret);
    EXPECT_EQ(key, "2a8abfa8cb9906290437854193ca6bca41d4d4e26d1d454bd66a35158095e737");
    const std::string body = R"({"claim":5,"replay":"AAAA"})";
    const std::string expected = "837f7f62316ea382589b2996a51f57d9beafc0682ed12dca7d9f740493c142bf";
    EXPECT_EQ(Sign(key, "POST", "/v1/runs", 1700000000, body), expected);

    const SignedHeaders headers{std::string(32, 'a'), 1700000000, expected};
    // The edge of the window counts as inside: 1700000300 still holds, while 1700000301 and
    // 1699999699 do not.
    EXPECT_TRUE(SignatureHolds(headers, key, "POST", "/v1/runs", body, 1700000000 + 300));
    EXPECT_FALSE(SignatureHolds(headers, key, "POST", "/v1/runs", body, 1700000000 + 301))
        << "more than 300 s late";
    EXPECT_FALSE(SignatureHolds(headers, key, "POST", "/v1/runs", body, 1700000000 - 301))
        << "more than 300 s early";
    EXPECT_FALSE(SignatureHolds(headers, key, "POST", "/v1/runs?x=1", body, 1700000000))
        << "the query is signed";
    EXPECT_FALSE(SignatureHolds(headers, key, "POST", "/v1/runs", body + " ", 1700000000))
        << "the body is signed";
}

TEST(RequestsTest, DisplayNamesAreTrimmedAndCheckedForLengthAndCharacters) {
    // A null second member means refused. 24 characters pass and 25 do not; four spaces are
    // refused because nothing is left of them once trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"Ada", "Ada"},
        {"  Ada L.  ", "Ada L."},
        {"a-b_c.d 9", "a-b_c.d 9"},
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
        {"abcdefghijklmnopqrstuvwxy", nullptr},
        {"", nullptr},
        {"    ", nullptr},
        {"Zoë", nullptr},
        {"a\tb", nullptr},
        {"<b>", nullptr},
        {"a\"b", nullptr},
    };
    for (const auto& [raw, expected] : cases) {
        const auto name = ValidName(raw);
        // A std::string cannot be built from a null pointer, so the refused cases need their own
        // branch.
        if (expected)
            EXPECT_EQ(name, std::optional<std::string>(expected)) << '"' << raw << '"';
        else
            EXPECT_FALSE(name) << '"' << raw << '"';
    }
}

}  // namespace
}  // namespace orbit::server
