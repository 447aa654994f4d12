#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbit {

/// Writes RGBA8 pixels, rows from the top down, as a PNG; false, with the reason in `error`, when
/// it cannot.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace orbit
