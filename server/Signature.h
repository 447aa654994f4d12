#pragma once

#include <string_view>

#include "server/Requests.h"

namespace orbit::server {

/// How far a request's time may be from the server's clock, in seconds.
inline constexpr long long kSignatureWindow = 300;

/// Whether `headers` sign this request (its `SignedText`) under the device's Ed25519 public key,
/// in hex, at a time within the window of `now`. An empty key, a device of the older kind that
/// signed with a shared secret, signs nothing. Whether the signature was seen before is the
/// caller's to check.
bool SignatureHolds(const SignedHeaders& headers, std::string_view publicKeyHex,
                    std::string_view method, std::string_view pathWithQuery, std::string_view body,
                    long long now);

}  // namespace orbit::server
