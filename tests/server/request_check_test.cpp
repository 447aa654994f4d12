/*
 * Checks the parts of request handling that need no running server: verifying an Ed25519
 * signature, building the text a device signs, judging a signed request, and cleaning up display
 * names. The signature tests build on each other: first the primitive against a published vector,
 * then the signed text against a digest worked out elsewhere, then the two together with fresh
 * keys. In each refusal one input differs from a request that holds, so the result points at that
 * input.
 */
#include <gtest/gtest.h>

#include "server/Crypto.h"
#include "server/Requests.h"
#include "server/Signature.h"
#include "tests/server/ServerProcess.h"

namespace orbit::server {
namespace {

TEST(SignatureTest, Ed25519AsDefinedOutsideThisCode) {
    // RFC 8032, section 7.1, test 2.
    const std::string publicKey =
        *FromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const std::string message = *FromHex("72");
    const std::string signature = *FromHex(
        "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
        "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    EXPECT_TRUE(Ed25519Verify(publicKey, message, signature));
    // The message is the byte 0x72, the letter r; s is 0x73, so a single changed bit must break
    // the signature.
    EXPECT_FALSE(Ed25519Verify(publicKey, "s", signature));
    std::string flipped = signature;
    flipped[7] ^= 1;
    EXPECT_FALSE(Ed25519Verify(publicKey, message, flipped));
    // Dropping a byte leaves a key of 31 bytes, which must give false and not a read past its end.
    EXPECT_FALSE(Ed25519Verify(publicKey.substr(1), message, signature));
}

TEST(SignatureTest, TheSignatureCoversTheRequestAndItsTimeUnderTheDevicesOwnKey) {
    // The text signed: worked out apart from this code (Python's hashlib).
    const std::string body = R"({"claim":5,"replay":"AAAA"})";
    // Four lines joined by newlines: the method, the target, the time in seconds and a hex digest
    // that stands for the body.
    EXPECT_EQ(SignedText("POST", "/v1/runs", 1700000000, body),
              "POST\n/v1/runs\n1700000000\n"
              "1678a988cb3f8d02fc78f318875e504404e66bde1930ca4181315c59155bf6bb");
    const DeviceKey key = test::MakeDeviceKey();
    const DeviceKey other = test::MakeDeviceKey();
    const SignedHeaders headers{
        std::string(32, 'a'), 1700000000,
        test::SignText(key.privateKey, SignedText("POST", "/v1/runs", 1700000000, body))};
    // The limit is inclusive: 300 s apart still holds and 301 s does not, in either direction.
    EXPECT_TRUE(SignatureHolds(headers, key.publicKey, "POST", "/v1/runs", body, 1700000000 + 300));
    EXPECT_FALSE(SignatureHolds(headers, key.publicKey, "POST", "/v1/runs", body, 1700000000 + 301))
        << "more than 300 s late";
    EXPECT_FALSE(SignatureHolds(headers, key.publicKey, "POST", "/v1/runs", body, 1700000000 - 301))
        << "more than 300 s early";
    EXPECT_FALSE(SignatureHolds(headers, key.publicKey, "POST", "/v1/runs?x=1", body, 1700000000))
        << "the query is signed";
    EXPECT_FALSE(SignatureHolds(headers, key.publicKey, "POST", "/v1/runs", body + " ", 1700000000))
        << "the body is signed";
    EXPECT_FALSE(SignatureHolds(headers, other.publicKey, "POST", "/v1/runs", body, 1700000000))
        << "another device's key";
    EXPECT_FALSE(SignatureHolds(headers, "", "POST", "/v1/runs", body, 1700000000))
        << "a device of the older kind signs nothing";
    // A private key that cannot be read gives an empty signature and no exception.
    EXPECT_EQ(test::SignText("not a key", "text"), "");
}

TEST(RequestsTest, DisplayNamesAreTrimmedAndCheckedForLengthAndCharacters) {
    // The second value is the cleaned name, or null where the name must be refused. The length
    // limit lies between the fourth and fifth rows: 24 letters pass, 25 do not.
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
        // The null check must come first, as building a std::string from a null pointer is
        // undefined.
        if (expected)
            EXPECT_EQ(name, std::optional<std::string>(expected)) << '"' << raw << '"';
        else
            EXPECT_FALSE(name) << '"' << raw << '"';
    }
}

}  // namespace
}  // namespace orbit::server
