#pragma once

#include <optional>
#include <string>

namespace orbit::server {

/// The secret a file holds, one final line end left out; nothing when it cannot be read or is
/// empty, and `error` names `option` and the file (never the secret).
std::optional<std::string> ReadSecretFile(const std::string& option, const std::string& path,
                                          std::string& error);

}  // namespace orbit::server
