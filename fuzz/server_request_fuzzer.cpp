// libFuzzer target: any bytes offered to the server's request parsing, as a body, a query or the
// signature headers, are either refused or read into values within their limits; base64 that is
// accepted encodes back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/net/Base64.h"
#include "platform/net/Sha256.h"
#include "server/Requests.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "server request fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbit::server;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto run = ParseRunBody(text); run.value)
        Require(run.value->claim >= 0, "a claim is never negative");
    if (const auto name = ParseNameBody(text); name.value)
        Require(ValidName(*name.value) == name.value, "a valid name is valid trimmed");
    if (const auto device = ParseDeviceBody(text); device.value)
        Require(ValidName(device.value->name) == device.value->name &&
                    orbit::IsHex(device.value->publicKey, 64),
                "a registration of a valid name and a key of its form");
    if (const auto decoded = orbit::FromBase64(text))
        Require(orbit::Base64(*decoded) == text, "accepted base64 encodes back to itself");

    // The same bytes cut into the parts of a query and of the signature headers.
    const size_t third = size / 3;
    const std::string a = text.substr(0, third), b = text.substr(third, third),
                      c = text.substr(2 * third);
    if (const auto query = ParseBoardQuery(a, b, c); query.value)
        Require(query.value->limit >= 1 && query.value->limit <= 100, "a limit within 1..100");
    if (const auto headers = ParseSignedHeaders(a, b, c))
        Require(IsDeviceId(headers->device) && headers->signature.size() == 128,
                "signed headers of their form");
    if (const auto rank = ParseRank(text))
        Require(*rank >= 1, "a rank from 1");
    return 0;
}
