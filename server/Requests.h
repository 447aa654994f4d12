#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/Reason.h"

namespace orbit::server {

/// Every piece of outside input is checked here, before anything else reads it.

/// A value read from a request, or why it could not be.
template <typename T>
struct Parsed {
    std::optional<T> value;
    Reason reason = Reason::BadRequest;
};

/// A display name, trimmed: 1 to 24 letters, digits, spaces, '-', '_' or '.'.
std::optional<std::string> ValidName(std::string_view raw);
/// The body {"name":"..."}: the name, trimmed.
Parsed<std::string> ParseNameBody(std::string_view body);

struct Registration {
    std::string name;
    std::string publicKey;  ///< an Ed25519 public key: 64 lower-case hex digits
};
/// The body {"name":"...","key":"..."}: the name, trimmed, and the device's public key.
Parsed<Registration> ParseDeviceBody(std::string_view body);

struct RunSubmission {
    long long claim = 0;
    std::string replay;  ///< the replay file's bytes
};
/// The body {"claim":N,"replay":"<base64>"}.
Parsed<RunSubmission> ParseRunBody(std::string_view body);

/// The headers of a signed request, each of its form (not yet checked against anything).
struct SignedHeaders {
    std::string device;
    long long time = 0;
    std::string signature;
};
/// Nothing when a header is missing or not of its form.
std::optional<SignedHeaders> ParseSignedHeaders(std::string_view device, std::string_view time,
                                                std::string_view signature);

struct BoardQuery {
    std::string board;
    int limit = 10;
    std::string around;  ///< a device id, or empty
};
/// A board's name ("all" or "daily-YYYY-MM-DD") and the query's "limit" and "around" (either may
/// be absent).
Parsed<BoardQuery> ParseBoardQuery(std::string_view board, const std::optional<std::string>& limit,
                                   const std::optional<std::string>& around);
/// A rank in a path: 1 and up.
std::optional<long long> ParseRank(std::string_view text);

/// 32 lower-case hex digits, as device ids are.
bool IsDeviceId(std::string_view text);

}  // namespace orbit::server
