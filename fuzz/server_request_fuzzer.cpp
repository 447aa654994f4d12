// libFuzzer target: any bytes offered to the server's request parsing, as a body, a query or the
// signature headers, are either refused or read into values within their limits; base64 that is
// accepted encodes back to itself. The same bytes as a connection's stream are framed the same
// whether they come at once or a byte at a time, within the head's and the body's bounds.
#include <cstdint>
#include <string>

#include "fuzz/Require.h"
#include "platform/net/Base64.h"
#include "platform/net/Sha256.h"
#include "server/RequestReader.h"
#include "server/Requests.h"

using fuzz::Require;

namespace {

/// Frames `text` given in pieces of `piece` bytes.
orbit::server::RequestReader Framed(const std::string& text, size_t piece) {
    orbit::server::RequestReader reader(256, 64);
    for (size_t at = 0; at < text.size() && reader.GetState() == decltype(reader)::State::NeedMore;
         at += piece)
        reader.Feed(std::string_view(text).substr(at, piece));
    return reader;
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

    RequestReader whole = Framed(text, text.size() + 1);
    RequestReader bytes = Framed(text, 1);
    Require(whole.GetState() == bytes.GetState(), "framed the same at once and byte by byte");
    if (whole.GetState() == RequestReader::State::Refused)
        Require(whole.Refusal() == bytes.Refusal(), "refused for the same reason");
    if (whole.GetState() == RequestReader::State::Complete) {
        const std::string request = whole.TakeRequest();
        Require(request == bytes.TakeRequest(), "the same request at once and byte by byte");
        const size_t head = request.find("\r\n\r\n");
        Require(head != std::string::npos && head <= 256 + 32, "a head within its bound");
        Require(request.size() - head - 4 <= 64, "a body within its bound");
    }
    return 0;
}
