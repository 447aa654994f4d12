/*
 * Checks how the server's options are read from a TOML file, the environment and the command line,
 * and how a trusted proxy's header decides which client a request belongs to. Most tests call the
 * parser directly: Parse expects success, Refusal expects an error text, and Summary turns the
 * options into one string that can be compared. The proxy rule is first checked on a table of
 * addresses and then on a running server, where it decides whose rate allowance a request uses up.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "server/ServerOptions.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using server::ParseServerOptions;
using server::ServerOptions;
using Environment = std::map<std::string, std::string>;

std::string Write(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is handed on.
    std::ofstream(path) << text;
    return path;
}

std::optional<ServerOptions> Parse(const std::vector<std::string>& args,
                                   const Environment& env = {}) {
    std::string error;
    auto o = ParseServerOptions(args, env, error);
    // A failure is reported with the parser's own error but does not stop the test, and the result
    // is then empty. Callers must check it before they use it.
    EXPECT_TRUE(o) << error;
    return o;
}

std::string Refusal(const std::vector<std::string>& args, const Environment& env = {}) {
    std::string error;
    // If parsing succeeds by mistake, this reports it and returns whatever error text there is, so
    // the caller's search for its phrase most likely fails too.
    EXPECT_FALSE(ParseServerOptions(args, env, error));
    return error;
}

/// The fields every option below sets, compared at once.
std::string Summary(const ServerOptions& o) {
    // The bars keep neighbouring fields apart: without them db "a" with redis "bc" would read the
    // same as "ab" with "c". A new option has to be added here too, or the comparisons below will
    // not notice when one source ignores it.
    std::string s =
        o.host + "|" + std::to_string(o.port) + "|" + o.db + "|" + o.redis + "|" +
        o.redisPasswordFile + "|" + std::to_string(o.allowVolatileRedis) + "|" +
        std::to_string(static_cast<int>(o.role)) + "|" + o.tlsCert + "|" + o.tlsKey + "|" +
        o.dailySecretFile + "|" + std::to_string(o.clockOffset) + "|" + o.webVerifier + "|" +
        o.node + "|" + o.logFile + "|" + std::to_string(o.limits.perAddressPerMinute) + "|" +
        std::to_string(o.limits.perDevicePerMinute) + "|" + std::to_string(o.keepReplaysDays) + "|";
    for (const std::string& origin : o.corsOrigins)
        s += origin + ",";
    // Trusted proxies enter only by their number, so a wrong range of the right count would not
    // show here; the tests on ClientOf look at how ranges match.
    return s + "|" + std::to_string(o.trustedProxies.size());
}

TEST(ServerConfigTest, EveryOptionIsTakenFromTheFileTheEnvironmentAndTheCommandLineAlike) {
    TempDir dir;
    const std::string file = Write(dir.Path() + "/server.toml", R"(
host = "0.0.0.0"
port = 9000
db = "/var/lib/orbit/board.db"
redis = "redis.lan:6379"
redis-password-file = "/etc/orbit/redis-password"
allow-volatile-redis = true
role = "verifier"
tls-cert = "cert.pem"
tls-key = "key.pem"
cors-origin = ["https://a.example", "https://b.example"]
trusted-proxy = ["10.0.0.0/8", "::1"]
daily-secret-file = "/etc/orbit/daily"
clock-offset = -3600
web-verifier = "verify.js"
node = "/usr/bin/node"
log-file = "/var/log/orbit.log"
rate-address = 120
rate-device = 30.5
keep-replays-days = 7
)");
    // A variable is the flag's name in capitals with underscores for dashes, after a common
    // prefix. Lists are split at commas, a switch needs the word true, and a variable without the
    // prefix must be ignored.
    const Environment env{{"ORBIT_RUSH_SERVER_HOST", "0.0.0.0"},
                          {"ORBIT_RUSH_SERVER_PORT", "9000"},
                          {"ORBIT_RUSH_SERVER_DB", "/var/lib/orbit/board.db"},
                          {"ORBIT_RUSH_SERVER_REDIS", "redis.lan:6379"},
                          {"ORBIT_RUSH_SERVER_REDIS_PASSWORD_FILE", "/etc/orbit/redis-password"},
                          {"ORBIT_RUSH_SERVER_ALLOW_VOLATILE_REDIS", "true"},
                          {"ORBIT_RUSH_SERVER_ROLE", "verifier"},
                          {"ORBIT_RUSH_SERVER_TLS_CERT", "cert.pem"},
                          {"ORBIT_RUSH_SERVER_TLS_KEY", "key.pem"},
                          {"ORBIT_RUSH_SERVER_CORS_ORIGIN", "https://a.example,https://b.example"},
                          {"ORBIT_RUSH_SERVER_TRUSTED_PROXY", "10.0.0.0/8,::1"},
                          {"ORBIT_RUSH_SERVER_DAILY_SECRET_FILE", "/etc/orbit/daily"},
                          {"ORBIT_RUSH_SERVER_CLOCK_OFFSET", "-3600"},
                          {"ORBIT_RUSH_SERVER_WEB_VERIFIER", "verify.js"},
                          {"ORBIT_RUSH_SERVER_NODE", "/usr/bin/node"},
                          {"ORBIT_RUSH_SERVER_LOG_FILE", "/var/log/orbit.log"},
                          {"ORBIT_RUSH_SERVER_RATE_ADDRESS", "120"},
                          {"ORBIT_RUSH_SERVER_RATE_DEVICE", "30.5"},
                          {"ORBIT_RUSH_SERVER_KEEP_REPLAYS_DAYS", "7"},
                          {"UNRELATED", "x"}};
    // On the command line a list is built by repeating its flag, and --allow-volatile-redis stands
    // alone without a value.
    const std::vector<std::string> flags{"--host",
                                         "0.0.0.0",
                                         "--port",
                                         "9000",
                                         "--db",
                                         "/var/lib/orbit/board.db",
                                         "--redis",
                                         "redis.lan:6379",
                                         "--redis-password-file",
                                         "/etc/orbit/redis-password",
                                         "--allow-volatile-redis",
                                         "--role",
                                         "verifier",
                                         "--tls-cert",
                                         "cert.pem",
                                         "--tls-key",
                                         "key.pem",
                                         "--cors-origin",
                                         "https://a.example",
                                         "--cors-origin",
                                         "https://b.example",
                                         "--trusted-proxy",
                                         "10.0.0.0/8",
                                         "--trusted-proxy",
                                         "::1",
                                         "--daily-secret-file",
                                         "/etc/orbit/daily",
                                         "--clock-offset",
                                         "-3600",
                                         "--web-verifier",
                                         "verify.js",
                                         "--node",
                                         "/usr/bin/node",
                                         "--log-file",
                                         "/var/log/orbit.log",
                                         "--rate-address",
                                         "120",
                                         "--rate-device",
                                         "30.5",
                                         "--keep-replays-days",
                                         "7"};
    const auto fromFile = Parse({"--config", file});
    const auto fromEnv = Parse({}, env);
    const auto fromFlags = Parse(flags);
    ASSERT_TRUE(fromFile && fromEnv && fromFlags);
    // Guards the comparisons that follow: if no option were read at all, the three results would
    // be equal to each other and to the defaults.
    EXPECT_NE(Summary(*fromFlags), Summary(ServerOptions{}));
    EXPECT_EQ(Summary(*fromFile), Summary(*fromFlags));
    EXPECT_EQ(Summary(*fromEnv), Summary(*fromFlags));
    // The file's path can itself come from the environment, with no --config on the command line.
    const auto fileByEnv = Parse({}, {{"ORBIT_RUSH_SERVER_CONFIG", file}});
    ASSERT_TRUE(fileByEnv);
    EXPECT_EQ(Summary(*fileByEnv), Summary(*fromFlags)) << "the file named by the environment";
}

TEST(ServerConfigTest, FlagsGoOverTheEnvironmentWhichGoesOverTheFile) {
    TempDir dir;
    const std::string file = Write(dir.Path() + "/server.toml", R"(
port = 1001
db = "file.db"
node = "file-node"
cors-origin = ["https://file.example"]
trusted-proxy = ["10.0.0.1"]
)");
    // The options are spread so that each source wins once. The port is in all three and the
    // flag's 1003 counts, db is in the file and the environment and env.db counts, and node is
    // only in the file.
    const auto o =
        Parse({"--config", file, "--port", "1003", "--cors-origin", "https://flag.example"},
              {{"ORBIT_RUSH_SERVER_PORT", "1002"},
               {"ORBIT_RUSH_SERVER_DB", "env.db"},
               {"ORBIT_RUSH_SERVER_CORS_ORIGIN", "https://env.example"}});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->port, 1003);
    EXPECT_EQ(o->db, "env.db");
    EXPECT_EQ(o->node, "file-node");
    EXPECT_EQ(o->corsOrigins, std::vector<std::string>{"https://flag.example"})
        << "a later source's list replaces the earlier one's";
    // Neither the environment nor the flags name a proxy here, so the file's single entry stays.
    EXPECT_EQ(o->trustedProxies.size(), 1u);
    // A variable that is set but empty is not the same as one that is missing: it replaces the
    // file's list with an empty one.
    const auto cleared = Parse({"--config", file}, {{"ORBIT_RUSH_SERVER_TRUSTED_PROXY", ""}});
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->trustedProxies.empty());
}

TEST(ServerConfigTest, ARefusalNamesItsSource) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        // Empty where the fault lies in a file or a flag.
        Environment env;
        std::string says;
    } cases[] = {
        {{"--config", Write(dir.Path() + "/unknown.toml", "colour = \"red\"\n")},
         {},
         "unknown option \"--colour\""},
        {{"--config", Write(dir.Path() + "/bad.toml", "port = 8000\nhost = \n")}, {}, "line 2"},
        {{"--config", Write(dir.Path() + "/table.toml", "[db]\npath = \"x\"\n")},
         {},
         "db takes a plain value"},
        {{"--config", Write(dir.Path() + "/nested.toml", "config = \"other.toml\"\n")},
         {},
         "names no other"},
        {{"--config", dir.Path() + "/missing.toml"}, {}, "missing.toml"},
        {{}, {{"ORBIT_RUSH_SERVER_PORT", "eighty"}}, "the environment: --port takes a port"},
        {{}, {{"ORBIT_RUSH_SERVER_ALLOW_VOLATILE_REDIS", "maybe"}}, "true or false"},
        {{"--trusted-proxy", "10.0.0.0/33"}, {}, "--trusted-proxy takes"},
        {{"--trusted-proxy", "proxy.lan"}, {}, "--trusted-proxy takes"},
        {{"--port"}, {}, "--port needs a value"},
        {{"--keep-replays-days", "0"}, {}, "--keep-replays-days takes whole days"},
        {{"stray"}, {}, "unknown argument"},
    };
    // The fragment is printed on failure, as the cases have no names of their own.
    for (const auto& c : cases)
        EXPECT_NE(Refusal(c.args, c.env).find(c.says), std::string::npos) << c.says;
}

TEST(TrustedProxiesTest, TheClientIsTheRightMostAddressNoTrustedProxyWrote) {
    // One IPv4 range and one IPv6 range. Dereferencing is fine for these literals, but a range
    // that does not parse would give an empty optional.
    const server::TrustedProxies proxies(
        {*server::Cidr::Parse("10.0.0.0/8"), *server::Cidr::Parse("2001:db8::/32")});
    const struct {
        // The address the connection comes from, the one thing a sender cannot choose through a
        // header.
        std::string peer;
        // The text of X-Forwarded-For, where each proxy adds the address it saw at the right end.
        // Spaces around the entries are allowed.
        std::string forwarded;
        std::string client;
    } cases[] = {
        {"203.0.113.9", "198.51.100.1", "203.0.113.9"},  // an untrusted peer's word is not taken
        {"10.1.2.3", "", "10.1.2.3"},
        {"10.1.2.3", "198.51.100.1", "198.51.100.1"},
        {"10.1.2.3", " 198.51.100.7 , 198.51.100.1 ", "198.51.100.1"},  // the left is forgeable
        {"10.1.2.3", "198.51.100.1, 10.9.9.9", "198.51.100.1"},         // through two proxies
        {"10.1.2.3", "10.4.4.4,10.9.9.9", "10.4.4.4"},
        {"10.1.2.3", "198.51.100.1, not-an-address", "10.1.2.3"},
        {"2001:db8::1", "2001:db9::5", "2001:db9::5"},
        {"::ffff:10.0.0.1", "198.51.100.1", "198.51.100.1"},
        {"11.0.0.1", "198.51.100.1", "11.0.0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proxies.ClientOf(c.peer, c.forwarded), c.client) << c.peer << " " << c.forwarded;
}

TEST(TrustedProxiesTest, EachClientBehindATrustedProxyHasItsOwnAllowance) {
    TempDir dir;
    const TestStorage storage(StorageKind::Sqlite, dir.Path());
    // A burst of two reads.
    const std::vector<std::string> limit{"--rate-address", "8"};
    // Opens a new client for each read, so the header is the only thing that tells the callers
    // apart. A request without an answer gives 0, which matches none of the expected codes.
    auto reads = [](TestServer& server, const std::string& forwardedFor) {
        auto client = server.Client();
        const auto res = client.Get("/v1/boards/all", {{"X-Forwarded-For", forwardedFor}});
        return res ? res->status : 0;
    };
    {
        // The inner block ends the first server before the second one starts on the same directory
        // and storage.
        std::vector<std::string> args = limit;
        args.insert(args.end(), {"--trusted-proxy", "127.0.0.0/8"});
        TestServer server(storage, dir.Path(), args);
        // The two reads of the burst pass and the third is refused. At 8 a minute a new read is
        // earned only every 7.5 s, so the test must get through these calls faster than that.
        EXPECT_EQ(reads(server, "198.51.100.1"), 200);
        EXPECT_EQ(reads(server, "198.51.100.1"), 200);
        EXPECT_EQ(reads(server, "198.51.100.1"), 429);
        EXPECT_EQ(reads(server, "192.0.2.77, 198.51.100.1"), 429) << "no way out by forging";
        // A different client right after the refusal still has its full burst, which shows that
        // the allowances are counted apart.
        EXPECT_EQ(reads(server, "198.51.100.2"), 200);
        // The log must name the forwarded client and not the proxy. AwaitText is used because the
        // line may reach the file after the answer has reached the client.
        EXPECT_TRUE(AwaitText(dir.Path() + "/server.log", " 198.51.100.2 GET /v1/boards/all 200"));
    }
    TestServer untrusting(storage, dir.Path(), limit);
    // Three different headers, but the server counts them under the loopback peer, so the burst of
    // two is gone by the third read.
    EXPECT_EQ(reads(untrusting, "198.51.100.3"), 200);
    EXPECT_EQ(reads(untrusting, "198.51.100.4"), 200);
    EXPECT_EQ(reads(untrusting, "198.51.100.5"), 429) << "without it every client is the peer";
}

}  // namespace
}  // namespace orbit::test
