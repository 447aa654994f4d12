#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orbit {

/// A SHA-256 digest: 32 bytes.
using Digest = std::array<uint8_t, 32>;

/// SHA-256 of `data` (FIPS 180-4). Our own, so the browser build hashes a request's body as the
/// desktop's does, without a crypto library.
Digest Sha256(std::string_view data);

/// `bytes` (a digest, a key) as lowercase hex digits, two a byte.
std::string Hex(std::span<const uint8_t> bytes);

/// Whether `text` is `length` lowercase hex digits, as digests, ids and secrets are written.
bool IsHex(std::string_view text, size_t length);

}  // namespace orbit
