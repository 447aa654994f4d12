#pragma once

#include <iosfwd>
#include <string>

namespace orbit {

class OnlineGameServices;
class World;

/// Submits the replay file at `path` to the server, claiming `claim`, and prints the answer as
/// one JSON line (`accepted`, `reason`, `rank`); 0 only when it was accepted. It waits for the
/// server, at most a little longer than a request may take.
int SubmitReplay(World& world, OnlineGameServices& services, long long claim,
                 const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace orbit
