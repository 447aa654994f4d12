#pragma once

#include <string>

#include "app/Options.h"

namespace orbit {

/// Why an output option (--record, --screenshot, --report) cannot write where it points: at
/// something other than a regular file (a device, a FIFO, a link, a folder), which writing would
/// destroy or wait on for ever, or at a file of a saved game (in the data folder given, the
/// player's own, or any other folder); empty when every output may be written.
std::string RefusedOutput(const Options& options);

}  // namespace orbit
