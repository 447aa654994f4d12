#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orbit::server {

/// Lower-case hex of `bytes`.
std::string Hex(std::string_view bytes);
/// The bytes that `hex` spells; nothing when it is not hex.
std::optional<std::string> FromHex(std::string_view hex);
/// SHA-256 of `data`: its 32 bytes.
std::string Sha256(std::string_view data);
/// SHA-256 of `data`, in hex.
std::string Sha256Hex(std::string_view data);
/// HMAC-SHA256 of `message` under `key`: its 32 bytes.
std::string HmacSha256(std::string_view key, std::string_view message);
/// HMAC-SHA256 of `message` under `key`, in hex.
std::string HmacSha256Hex(std::string_view key, std::string_view message);
/// Whether `signature` (64 bytes) is the Ed25519 signature of `message` under `publicKey` (32
/// bytes).
bool Ed25519Verify(std::string_view publicKey, std::string_view message,
                   std::string_view signature);
/// `bytes` random bytes from the system's generator, in hex.
std::string RandomHex(size_t bytes);
/// Equal, taking the same time whatever the contents (for secrets and signatures).
bool ConstantTimeEqual(std::string_view a, std::string_view b);

}  // namespace orbit::server
