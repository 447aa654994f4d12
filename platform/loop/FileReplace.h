#pragma once

#include <string>
#include <string_view>

namespace orbit {

/// Writes `bytes` to `path` through "`path`.part" and a rename, so that a crash or a full disk
/// leaves the old file or the new one, never a part of it. False, with why, when it cannot.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace orbit
