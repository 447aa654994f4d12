#pragma once

#include <string_view>

namespace orbit::server {

/// One line on standard error: "<module>: <text>". Safe from any thread. Never give it a secret,
/// a signing key or a signature.
void LogLine(std::string_view module, std::string_view text);

}  // namespace orbit::server
