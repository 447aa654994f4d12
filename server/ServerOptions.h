#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/Api.h"
#include "server/TrustedProxies.h"

namespace orbit::server {

/// Which work a process does: take requests, verify runs, or both.
enum class Role { Api, Verifier, All };

/// The server's options, from its configuration file, its environment and its command line.
struct ServerOptions {
    bool help = false;
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string db = "orbit-rush-server.db";
    std::string redis;  ///< HOST:PORT; empty: SQLite
    /// The file holding the password Redis asks for; empty: none.
    std::string redisPasswordFile;
    /// Runs on a redis-server without an append-only file, warning of it.
    bool allowVolatileRedis = false;
    Role role = Role::All;
    std::string tlsCert;
    std::string tlsKey;
    /// The origins whose pages may call the API from a browser.
    std::vector<std::string> corsOrigins;
    /// The reverse proxies whose X-Forwarded-For names the client.
    std::vector<Cidr> trustedProxies;
    /// The file holding the daily secret; empty: the storage keeps one.
    std::string dailySecretFile;
    /// Seconds added to the system's clock wherever the server reads the time.
    long long clockOffset = 0;
    /// The browser build's verifier module (orbit-rush-verify.js); empty: its runs are refused.
    std::string webVerifier;
    std::string node = "node";  ///< what runs it: a path, or a name looked up on PATH
    /// The file the log is appended to, opened again on SIGHUP; empty: standard error.
    std::string logFile;
    ApiLimits limits;
    /// Seconds to read a whole request in; a kept-alive connection's wait for its next one.
    double requestDeadline = 10;
    double idleTimeout = 5;
    int maxConnectionsPerAddress = 256;
    /// Days an accepted run's replay is kept once it is on no board.
    int keepReplaysDays = 30;
};

/// The options of the configuration file that `--config FILE` (or ORBIT_RUSH_SERVER_CONFIG)
/// names, then of the ORBIT_RUSH_SERVER_* variables of `environment`, then of `args` (without the
/// program name): each over the one before; a repeatable option's values from one replace those
/// from the one before. On failure nothing, and `error` says why.
std::optional<ServerOptions> ParseServerOptions(
    const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
    std::string& error);

/// The storage `o` names, its Redis password read from its file; nothing when that cannot be
/// read, and `error` says why.
std::optional<StorageTarget> StorageTargetOf(const ServerOptions& o, std::string& error);

std::string ServerUsage();

}  // namespace orbit::server
