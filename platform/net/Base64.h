#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orbit {

/// `bytes` in standard Base64 (RFC 4648, with padding), as request bodies carry files.
std::string Base64(std::span<const uint8_t> bytes);
/// The same for bytes held in a string.
std::string Base64(std::string_view bytes);
/// The bytes that `text` spells in standard Base64, taken only in its one canonical form (padding,
/// no leftover bits): nothing otherwise.
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace orbit
