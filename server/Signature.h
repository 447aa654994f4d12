#pragma once

#include <string>
#include <string_view>

#include "server/Requests.h"

namespace orbit::server {

/// How far a request's time may be from the server's clock, in seconds.
inline constexpr long long kSignatureWindow = 300;

/// The key a device signs with, kept in place of its secret: SHA-256 of the secret's text, in hex.
std::string SigningKeyHex(std::string_view secret);

/// The signature of a request: hex HMAC-SHA256 under the key of METHOD "\n" PATH_WITH_QUERY "\n"
/// TIME "\n" hex(SHA-256(body)).
std::string Sign(std::string_view keyHex, std::string_view method, std::string_view pathWithQuery,
                 long long time, std::string_view body);

/// Whether `headers` sign this request under `keyHex` at a time within the window of `now`.
/// Whether the signature was seen before is the caller's to check.
bool SignatureHolds(const SignedHeaders& headers, std::string_view keyHex, std::string_view method,
                    std::string_view pathWithQuery, std::string_view body, long long now);

}  // namespace orbit::server
