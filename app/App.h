#pragma once

#include <iosfwd>

#include "app/Options.h"

namespace orbit {

/// Runs the game as the options say; returns the process exit code.
int RunGame(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace orbit
