#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbit {

/// A SHA-256 digest: 32 bytes.
using Digest = std::array<uint8_t, 32>;

/// SHA-256 of `data` (FIPS 180-4). Our own, so the browser build signs requests without a crypto
/// library.
Digest Sha256(std::string_view data);

/// HMAC-SHA-256 of `message` under `key` (RFC 2104).
Digest HmacSha256(std::string_view key, std::string_view message);

/// The digest as 64 lowercase hex digits.
std::string Hex(const Digest& digest);

/// Whether `text` is `length` lowercase hex digits, as digests, ids and secrets are written.
bool IsHex(std::string_view text, size_t length);

}  // namespace orbit
