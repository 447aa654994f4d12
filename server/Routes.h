#pragma once

#include <httplib.h>

#include <string>

namespace orbit::server {

/// The routes the API and CORS put on an httplib server, answering requests that the front has
/// read whole: the library reads each from memory and writes its answer into memory, so no
/// socket, slow or idle, ever waits inside it.
class Routes : public httplib::Server {
public:
    struct Answer {
        std::string bytes;   ///< the whole answer, head and body
        bool close = false;  ///< the connection ends after it
    };
    /// Answers `request` (as RequestReader gives it) from `address`:`port`; `close` says the
    /// connection ends after this answer whatever the request asks.
    Answer Respond(const std::string& request, const std::string& address, int port, bool close);
};

}  // namespace orbit::server
