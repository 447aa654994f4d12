#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orbit {

/// `bytes` in standard Base64 (RFC 4648, with padding), as request bodies carry files.
std::string Base64(std::span<const uint8_t> bytes);

}  // namespace orbit
