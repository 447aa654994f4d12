#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace orbit::server {

/// The route a path belongs to, its variable parts named ("/v1/boards/{board}"); "other" for a
/// path of no route, so that no client can grow the metrics' labels.
std::string RouteOf(std::string_view path);

/// The address a request comes from, as the rate limits and the access log see it.
using ClientAddressOf = std::function<std::string(const httplib::Request&)>;

/// Gives every request an id (its log lines' and its answer's "X-Request-Id"), and once answered
/// writes its access-log line and counts it in the metrics.
void LogRequests(httplib::Server& server, ClientAddressOf client);

}  // namespace orbit::server
