#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
}  // namespace httplib

namespace orbit::server {

/// Lets pages from `origins` (each "scheme://host[:port]", as a browser sends it) call the API:
/// the browser build's signed requests carry X-Orbit-* headers, which another origin may send
/// only after a preflight. Other origins get no CORS headers, so their browsers refuse. Nothing
/// is installed when `origins` is empty.
void AllowOrigins(httplib::Server& server, const std::vector<std::string>& origins);

}  // namespace orbit::server
