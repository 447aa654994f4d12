#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/Api.h"

namespace orbit::server {

/// Which work a process does: take requests, verify runs, or both.
enum class Role { Api, Verifier, All };

/// The server's command line.
struct ServerOptions {
    bool help = false;
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string db = "orbit-rush-server.db";
    std::string redis;  ///< HOST:PORT; empty: SQLite
    /// Runs on a redis-server without an append-only file, warning of it.
    bool allowVolatileRedis = false;
    Role role = Role::All;
    std::string tlsCert;
    std::string tlsKey;
    /// The origins whose pages may call the API from a browser.
    std::vector<std::string> corsOrigins;
    /// The file holding the daily secret; empty: the storage keeps one.
    std::string dailySecretFile;
    /// Seconds added to the system's clock wherever the server reads the time.
    long long clockOffset = 0;
    /// The browser build's verifier module (orbit-rush-verify.js); empty: its runs are refused.
    std::string webVerifier;
    std::string node = "node";  ///< what runs it: a path, or a name looked up on PATH
    ApiLimits limits;
};

/// Parses `args` (without the program name); on failure nothing, and `error` says why.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error);

std::string ServerUsage();

}  // namespace orbit::server
