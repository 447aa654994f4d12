#include "server/ServerOptions.h"

#include <charconv>

namespace orbit::server {

namespace {

/// About 1500 years: every day the clock can give is still written with four digits.
constexpr long long kMaxClockOffset = 50'000'000'000;

std::optional<long long> WholeNumber(const std::string& text, long long low, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> Number(const std::string& text, double low, double high) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    ServerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--allow-volatile-redis") {
            o.allowVolatileRedis = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a.starts_with("--") ? a + " needs a value" : "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
        const std::string& v = args[++i];
        std::optional<double> n;
        if (a == "--host") {
            o.host = v;
        } else if (a == "--port") {
            if (!(n = Number(v, 1, 65535))) {
                error = "--port takes a port, 1 to 65535";
                return std::nullopt;
            }
            o.port = static_cast<int>(*n);
        } else if (a == "--db") {
            o.db = v;
        } else if (a == "--redis") {
            o.redis = v;
        } else if (a == "--role") {
            if (v == "api")
                o.role = Role::Api;
            else if (v == "verifier")
                o.role = Role::Verifier;
            else if (v == "all")
                o.role = Role::All;
            else {
                error = "--role takes api, verifier or all";
                return std::nullopt;
            }
        } else if (a == "--tls-cert") {
            o.tlsCert = v;
        } else if (a == "--tls-key") {
            o.tlsKey = v;
        } else if (a == "--cors-origin") {
            if (!v.starts_with("http://") && !v.starts_with("https://")) {
                error = "--cors-origin takes an origin, http://HOST[:PORT] or https://HOST[:PORT]";
                return std::nullopt;
            }
            o.corsOrigins.push_back(v);
        } else if (a == "--daily-secret-file") {
            o.dailySecretFile = v;
        } else if (a == "--clock-offset") {
            const auto offset = WholeNumber(v, -kMaxClockOffset, kMaxClockOffset);
            if (!offset) {
                error = "--clock-offset takes whole seconds, negative or not, up to " +
                        std::to_string(kMaxClockOffset);
                return std::nullopt;
            }
            o.clockOffset = *offset;
        } else if (a == "--web-verifier") {
            o.webVerifier = v;
        } else if (a == "--node") {
            o.node = v;
        } else if (a == "--rate-address" || a == "--rate-device") {
            if (!(n = Number(v, 1, 1e9))) {
                error = a + " takes requests a minute, 1 and up";
                return std::nullopt;
            }
            (a == "--rate-address" ? o.limits.perAddressPerMinute : o.limits.perDevicePerMinute) =
                *n;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return std::nullopt;
    }
    return o;
}

std::string ServerUsage() {
    return "usage: orbit-rush-server [options]\n"
           "  --host ADDR          the address to listen on (127.0.0.1)\n"
           "  --port P             the port (8787)\n"
           "  --db FILE            the SQLite file (orbit-rush-server.db)\n"
           "  --redis HOST:PORT    keep everything in Redis instead\n"
           "  --allow-volatile-redis\n"
           "                       run on a redis-server without an append-only file, which\n"
           "                       loses every acknowledged write when it restarts\n"
           "  --role R             api, verifier or all (all)\n"
           "  --tls-cert FILE      serve HTTPS with this certificate (PEM) ...\n"
           "  --tls-key FILE       ... and this private key (PEM)\n"
           "  --cors-origin URL    let pages from this origin call the API (repeatable)\n"
           "  --daily-secret-file FILE\n"
           "                       make the daily challenges from this secret (16 bytes or more);\n"
           "                       without it, one made at random is kept in the storage\n"
           "  --clock-offset S     run the clock S seconds ahead (negative: behind), for drills\n"
           "  --web-verifier FILE  verify the browser build's runs with this module, run ...\n"
           "  --node PATH          ... by this Node (node on PATH)\n"
           "  --rate-address N     requests a minute from one address (600)\n"
           "  --rate-device N      signed requests a minute from one device (60)\n";
}

}  // namespace orbit::server
