/*
 * Gathers the server's options from a configuration file, the environment and the command line,
 * each overriding the one before. Every source becomes a list of name and text pairs; Apply walks
 * a list and Set checks and stores each value, so the same rules serve all three.
 * ParseServerOptions first takes "config" and "help" out of the environment's and the command
 * line's lists, because the file they name has to be applied before them. StorageTargetOf is a
 * later step that turns the finished options into a storage target.
 */
#include "server/ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "server/SecretFile.h"
#include "server/ServerConfig.h"

namespace orbit::server {

namespace {

/// About 1500 years: every day the clock can give is still written with four digits.
constexpr long long kMaxClockOffset = 50'000'000'000;
constexpr const char* kEnvironmentPrefix = "ORBIT_RUSH_SERVER_";

/// Options set more than once add up; switches take no value on the command line.
const std::set<std::string> kRepeatable{"cors-origin", "trusted-proxy"};
// Set stores every name in this set in allowVolatileRedis, so another switch needs a branch of its
// own there.
const std::set<std::string> kSwitches{"allow-volatile-redis"};

// The whole text has to be the number. std::from_chars skips no spaces and takes no plus sign, so
// "30 ", "+30" and "30.5" all give nothing, as does a number too large for a long long. Both
// bounds are allowed values.
std::optional<long long> WholeNumber(const std::string& text, long long low, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Like WholeNumber, but takes decimals and exponents: "1.5" and "1e3" are both read.
std::optional<double> Number(const std::string& text, double low, double high) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

/// Sets the option `name` (without "--") to `v`; false, and `error` says why, when it is
/// unknown or `v` is not one of its values.
bool Set(ServerOptions& o, const std::string& name, const std::string& v, std::string& error) {
    const std::string a = "--" + name;
    std::optional<double> n;
    // The command line can only turn a switch on, as FromArgs passes "true"; the file and the
    // environment can also turn it off. An empty value is refused.
    if (kSwitches.contains(name)) {
        if (v != "true" && v != "false" && v != "1" && v != "0") {
            error = a + " is on or off: true or false";
            return false;
        }
        o.allowVolatileRedis = v == "true" || v == "1";
    } else if (name == "host") {
        o.host = v;
    } else if (name == "port") {
        if (!(n = Number(v, 1, 65535))) {
            error = "--port takes a port, 1 to 65535";
            return false;
        }
        o.port = static_cast<int>(*n);
    } else if (name == "db") {
        o.db = v;
    } else if (name == "redis") {
        o.redis = v;
    } else if (name == "redis-password-file") {
        o.redisPasswordFile = v;
    } else if (name == "role") {
        if (v == "api")
            o.role = Role::Api;
        else if (v == "verifier")
            o.role = Role::Verifier;
        else if (v == "all")
            o.role = Role::All;
        else {
            error = "--role takes api, verifier or all";
            return false;
        }
    } else if (name == "tls-cert") {
        o.tlsCert = v;
    } else if (name == "tls-key") {
        o.tlsKey = v;
    } else if (name == "cors-origin") {
        if (!v.starts_with("http://") && !v.starts_with("https://")) {
            error = "--cors-origin takes an origin, http://HOST[:PORT] or https://HOST[:PORT]";
            return false;
        }
        o.corsOrigins.push_back(v);
    } else if (name == "trusted-proxy") {
        // Parsed here and kept as a block, so a mistyped one stops the options from being read,
        // with the text quoted in the error.
        const std::optional<Cidr> block = Cidr::Parse(v);
        if (!block) {
            error = "--trusted-proxy takes an address or a block, ADDRESS/BITS (\"" + v + "\")";
            return false;
        }
        o.trustedProxies.push_back(*block);
    } else if (name == "daily-secret-file") {
        o.dailySecretFile = v;
    } else if (name == "clock-offset") {
        // Negative values set the clock back: -3600 runs it an hour behind.
        const auto offset = WholeNumber(v, -kMaxClockOffset, kMaxClockOffset);
        if (!offset) {
            error = "--clock-offset takes whole seconds, negative or not, up to " +
                    std::to_string(kMaxClockOffset);
            return false;
        }
        o.clockOffset = *offset;
    } else if (name == "web-verifier") {
        o.webVerifier = v;
    } else if (name == "node") {
        o.node = v;
    } else if (name == "log-file") {
        o.logFile = v;
    } else if (name == "rate-address" || name == "rate-device") {
        // Two options share this branch and its range; the error uses the name given, and the
        // conditional below picks the field to set. The rate need not be whole: 1.5 is taken, 0.5
        // is not.
        if (!(n = Number(v, 1, 1e9))) {
            error = a + " takes requests a minute, 1 and up";
            return false;
        }
        (name == "rate-address" ? o.limits.perAddressPerMinute : o.limits.perDevicePerMinute) = *n;
    } else if (name == "request-deadline" || name == "idle-timeout") {
        // Fractions of a second are allowed, so "0.05" is the shortest time and "0" is refused
        // rather than read as no limit.
        if (!(n = Number(v, 0.05, 3600))) {
            error = a + " takes seconds, 0.05 to 3600";
            return false;
        }
        (name == "request-deadline" ? o.requestDeadline : o.idleTimeout) = *n;
    } else if (name == "max-connections-per-address") {
        // The upper bound also keeps the cast to int below from losing anything.
        const auto cap = WholeNumber(v, 1, 1'000'000);
        if (!cap) {
            error = a + " takes a whole number, 1 to 1000000";
            return false;
        }
        o.maxConnectionsPerAddress = static_cast<int>(*cap);
    } else if (name == "keep-replays-days") {
        // At least one day: "0" is refused, so it cannot be used to mean keeping nothing or
        // keeping everything.
        const auto days = WholeNumber(v, 1, 36500);
        if (!days) {
            error = a + " takes whole days, 1 to 36500";
            return false;
        }
        o.keepReplaysDays = static_cast<int>(*days);
    } else {
        error = "unknown option \"" + a + "\"";
        return false;
    }
    return true;
}

/// Sets the options of one source over what the sources before it set.
bool Apply(ServerOptions& o, const std::vector<OptionValue>& values, const std::string& source,
           std::string& error) {
    // The repeatable options this source has already named. The first mention clears what earlier
    // sources set, later ones add to it: if the file gives origins A and B and the environment
    // gives C, only C stays; a command line with D and E then leaves D and E.
    std::set<std::string> replaced;
    for (const auto& [name, value] : values) {
        // ParseServerOptions has removed this name from the other two sources, so only the file's
        // own list can still hold it.
        if (name == "config") {
            error = source + ": a configuration file names no other";
            return false;
        }
        if (kRepeatable.contains(name) && replaced.insert(name).second) {
            // The else stands for trusted-proxy alone; a third name in kRepeatable needs its own
            // case here.
            if (name == "cors-origin")
                o.corsOrigins.clear();
            else
                o.trustedProxies.clear();
        }
        // An empty value adds nothing, but the clearing above has already happened, so it empties
        // the list. That is why this test comes second.
        if (kRepeatable.contains(name) && value.empty())
            continue;
        // Set names the option and the source goes in front, as in "the environment: --port takes
        // a port, 1 to 65535". Options set before the failure stay set in o, so the caller must
        // discard it.
        if (!Set(o, name, value, error)) {
            error = source + ": " + error;
            return false;
        }
    }
    return true;
}

/// The options of the command line, "config" among them; "help" for --help.
std::optional<std::vector<OptionValue>> FromArgs(const std::vector<std::string>& args,
                                                 std::string& error) {
    std::vector<OptionValue> values;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            values.push_back({"help", ""});
            continue;
        }
        if (!a.starts_with("--")) {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
        // The name is all that follows the dashes, with no split at an equals sign: the value has
        // to be the next argument.
        const std::string name = a.substr(2);
        if (kSwitches.contains(name)) {
            values.push_back({name, "true"});
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, so "--clock-offset
        // -3600" works. The increment keeps the loop from reading it again as an option.
        values.push_back({name, args[++i]});
    }
    return values;
}

/// The options of the environment: ORBIT_RUSH_SERVER_RATE_ADDRESS sets rate-address; a
/// repeatable option's values are separated by commas.
std::vector<OptionValue> FromEnvironment(const std::map<std::string, std::string>& environment) {
    // Nothing fails here: a variable with the prefix that matches no option is passed on, and Set
    // refuses it as unknown.
    std::vector<OptionValue> values;
    for (const auto& [key, value] : environment) {
        if (!key.starts_with(kEnvironmentPrefix))
            continue;
        std::string name = key.substr(std::string_view(kEnvironmentPrefix).size());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c == '_' ? '-' : static_cast<char>(std::tolower(c)); });
        // Commas separate values only for repeatable options; in any other they stay part of the
        // value.
        if (!kRepeatable.contains(name)) {
            values.push_back({name, value});
            continue;
        }
        // Comes first and stands for the variable being set at all, so an empty variable still
        // clears the list from the file; Apply adds nothing for it.
        values.push_back({name, ""});
        for (size_t from = 0; from < value.size();) {
            // Without another comma, find gives npos, and the minimum turns that into the end of
            // the text. For "a,,b" the loop takes "a", skips the empty piece between the commas,
            // then takes "b"; the next start, 5, is past the size of 4 and ends it.
            const size_t comma = std::min(value.find(',', from), value.size());
            if (comma > from)
                values.push_back({name, value.substr(from, comma - from)});
            from = comma + 1;
        }
    }
    return values;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(
    const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
    std::string& error) {
    std::optional<std::vector<OptionValue>> flags = FromArgs(args, error);
    if (!flags)
        return std::nullopt;
    std::vector<OptionValue> env = FromEnvironment(environment);
    std::string config;
    ServerOptions o;
    // The environment goes first, so a --config on the command line replaces the file that
    // ORBIT_RUSH_SERVER_CONFIG names.
    for (auto* source : {&env, &*flags})
        for (auto it = source->begin(); it != source->end();) {
            if (it->first == "config")
                config = it->second;
            if (it->first == "help")
                o.help = true;
            // Erasing gives the iterator to the next pair, so the loop moves on only when it keeps
            // one. Apply would refuse "config" and Set does not know "help", so neither may stay
            // in the lists.
            it = it->first == "config" || it->first == "help" ? source->erase(it) : it + 1;
        }
    // Returns before the file is read or a value is checked, so help is still shown when the
    // configuration is broken.
    if (o.help)
        return o;
    if (!config.empty()) {
        const auto file = ReadConfigFile(config, error);
        if (!file || !Apply(o, *file, "\"" + config + "\"", error))
            return std::nullopt;
    }
    // The order gives the precedence: a port of 9000 in the file, 9001 in the environment and 9002
    // on the command line ends as 9002. Each source is checked in full, so a bad value fails even
    // when a later source would replace it.
    if (!Apply(o, env, "the environment", error) || !Apply(o, *flags, "the command line", error))
        return std::nullopt;
    // Checked only once all sources are in, since the certificate may come from the file and the
    // key from the command line.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return std::nullopt;
    }
    return o;
}

std::optional<StorageTarget> StorageTargetOf(const ServerOptions& o, std::string& error) {
    StorageTarget target{o.db, o.redis, "", o.allowVolatileRedis};
    // The password file is opened here and not while parsing, so the options themselves hold only
    // its path. With no file named, the password stays empty.
    if (!o.redisPasswordFile.empty()) {
        const auto password = ReadSecretFile("--redis-password-file", o.redisPasswordFile, error);
        if (!password)
            return std::nullopt;
        target.redisPassword = *password;
    }
    return target;
}

// The defaults in parentheses are plain text, not read from ServerOptions, so a default changed
// there has to be changed here too.
std::string ServerUsage() {
    return "usage: orbit-rush-server [options]\n"
           "       orbit-rush-server admin ... (admin --help: the operator's commands)\n"
           "  --help, -h           print this and exit\n"
           "  --config FILE        read options from this TOML file first (each key an option's\n"
           "                       name); ORBIT_RUSH_SERVER_<NAME> variables go over it, and the\n"
           "                       command line over both\n"
           "  --host ADDR          the address to listen on (127.0.0.1)\n"
           "  --port P             the port (8787)\n"
           "  --db FILE            the SQLite file (orbit-rush-server.db)\n"
           "  --redis HOST:PORT    keep everything in Redis instead\n"
           "  --redis-password-file FILE\n"
           "                       sign in to Redis with the password this file holds\n"
           "  --allow-volatile-redis\n"
           "                       run on a redis-server without an append-only file, which\n"
           "                       loses every acknowledged write when it restarts\n"
           "  --role R             api, verifier or all (all)\n"
           "  --tls-cert FILE      serve HTTPS with this certificate (PEM) ...\n"
           "  --tls-key FILE       ... and this private key (PEM)\n"
           "  --cors-origin URL    let pages from this origin call the API (repeatable)\n"
           "  --trusted-proxy CIDR take the client's address from X-Forwarded-For when the\n"
           "                       peer is in this block, ADDRESS[/BITS] (repeatable)\n"
           "  --daily-secret-file FILE\n"
           "                       make the daily challenges from this secret (16 bytes or more);\n"
           "                       without it, one made at random is kept in the storage\n"
           "  --clock-offset S     run the clock S seconds ahead (negative: behind), for drills\n"
           "  --web-verifier FILE  verify the browser build's runs with this module, run ...\n"
           "  --node PATH          ... by this Node (node on PATH)\n"
           "  --rate-address N     requests a minute from one address (600)\n"
           "  --rate-device N      signed requests a minute from one device (60)\n"
           "  --request-deadline S seconds to read a whole request in (10)\n"
           "  --idle-timeout S     seconds a kept-alive connection waits for its next request (5)\n"
           "  --max-connections-per-address N\n"
           "                       connections open at once from one address (256)\n"
           "  --keep-replays-days N\n"
           "                       keep an accepted run's replay this many days once it is on\n"
           "                       no board (30); a board's rows keep theirs, refused runs none\n"
           "  --log-file FILE      append the log to this file, opened again on SIGHUP\n"
           "                       (standard error)\n";
}

}  // namespace orbit::server
