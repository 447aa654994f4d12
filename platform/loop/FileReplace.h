#pragma once

#include <string>
#include <string_view>

namespace orbit {

/// What stands at `path` when it is there and is no regular file: "a folder", "a FIFO", "a
/// device", "a socket", or, unless `followLinks`, "a symbolic link". Empty when a regular file or
/// nothing is there.
std::string NotARegularFile(const std::string& path, bool followLinks);

/// Writes `bytes` to `path` through "`path`.part" and a rename, so that a crash or a full disk
/// leaves the old file or the new one, never a part of it: every write, the file's sync and its
/// close are checked, and the folder is synced after the rename. Something at `path` other than a
/// regular file (a device, a FIFO, a link, a folder) is refused and left as it is. False, with
/// why, when it cannot.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

/// Removes "`path`.part", what a replacement cut short by a kill leaves, when it is a regular
/// file.
void RemoveLeftoverPart(const std::string& path);

}  // namespace orbit
