#pragma once

namespace httplib {
class Server;
}

namespace orbit::server {

class Storage;

/// Puts on `server` what an operator's tools ask: `GET /healthz` (the process answers),
/// `GET /readyz` (its storage answers, how durable it is, whether the verifiers keep up) and
/// `GET /metrics` (the Prometheus text format).
void InstallHealth(httplib::Server& server, Storage& storage);

}  // namespace orbit::server
