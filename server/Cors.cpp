#include "server/Cors.h"

#include <httplib.h>

#include <algorithm>

namespace orbit::server {

namespace {

/// Sets the answer's CORS headers when the request comes from one of `origins`; true then.
bool Allow(const std::vector<std::string>& origins, const httplib::Request& req,
           httplib::Response& res) {
    const std::string origin = req.get_header_value("Origin");
    // The answer depends on the Origin header, so caches must keep one per origin.
    res.set_header("Vary", "Origin");
    if (std::find(origins.begin(), origins.end(), origin) == origins.end())
        return false;
    res.set_header("Access-Control-Allow-Origin", origin);
    return true;
}

}  // namespace

void AllowOrigins(httplib::Server& server, const std::vector<std::string>& origins) {
    if (origins.empty())
        return;
    server.Options(R"(/v1/.*)", [origins](const httplib::Request& req, httplib::Response& res) {
        res.status = 204;
        if (!Allow(origins, req, res))
            return;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers",
                       "Content-Type, X-Orbit-Device, X-Orbit-Time, X-Orbit-Signature");
        res.set_header("Access-Control-Max-Age", "600");
    });
    server.set_post_routing_handler([origins](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "OPTIONS")
            Allow(origins, req, res);
    });
}

}  // namespace orbit::server
