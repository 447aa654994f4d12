#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orbit::server {

/// An option's name (as on the command line, without "--") and one of its values as text.
using OptionValue = std::pair<std::string, std::string>;

/// The options a TOML file sets: `key = value` at the top level, the keys
/// named as the command line's options; a repeatable option takes an array, one pair a value;
/// `true` and `false` for a switch. Nothing on failure, and `error` says where and why.
std::optional<std::vector<OptionValue>> ReadConfigFile(const std::string& path, std::string& error);

}  // namespace orbit::server
