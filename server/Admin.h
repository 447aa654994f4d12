#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace orbit::server {

/// `orbit-rush-server admin [storage options] COMMAND ...` (`args` from after "admin") on the
/// storage the options, the configuration file and `environment` name, as the server would
/// open it. Writes what it found to `out`, its refusals to `err`; the exit status: 0 done, 1 not
/// found or failed, 2 a wrong command line.
int RunAdmin(const std::vector<std::string>& args,
             const std::map<std::string, std::string>& environment, std::ostream& out,
             std::ostream& err);

std::string AdminUsage();

}  // namespace orbit::server
