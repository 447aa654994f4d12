#pragma once

#include <string>

namespace orbit {

/// Where a read-only data file of the game (the catalogue) lives: beside an installed executable
/// in "<prefix>/share/orbit-rush/", or, for an executable run from its build tree, in the source
/// tree's content folder. The path is returned even when no file is there, so that the caller's
/// error names the place that was looked at.
std::string DataFilePath(const std::string& name);

}  // namespace orbit
