// The leaderboard server: how many 3-minute bot runs one verifier core verifies a second (goal 5
// or more); the p99 latency of board reads from 200 clients at once on loopback (goal 10 ms or
// less), on a new connection each and on kept-alive ones, without and with around=; a device's
// rank looked up among 1,000,000 stored scores, beside the floor (a bare ZREVRANK, a bare SQLite
// index read); and under siege from one address (300 clients sending a header byte every 3 s,
// 300 idle kept-alive connections, 8 long failing runs a second) the p99 of GET /v1/daily and of
// a board read (goal under 100 ms) and the seconds an honest run of another address takes to its
// verdict (goal 10 s or less). Board reads, the siege and rank lookups are measured on SQLite and
// on Redis side by side.
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <hiredis/hiredis.h>
#include <httplib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "content/CatalogueTemplates.h"
#include "platform/net/Base64.h"
#include "platform/net/DeviceSigner.h"
#include "replay/ReplayFile.h"
#include "server/RedisStorage.h"
#include "server/RunCheck.h"
#include "server/SqliteStorage.h"
#include "tests/server/LoopbackProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace orbit::server;
using Clock = std::chrono::steady_clock;

constexpr int kRunFrames = 3 * 60 * 60;
constexpr int kVerifications = 5;
constexpr int kReaders = 200;
constexpr int kReadsEach = 50;
constexpr int kBoardScores = 1000;
constexpr long long kFillSeeds = 1'000'000'000;
constexpr int kRankScores = 1'000'000;
constexpr int kLookups = 200;
constexpr int kSlowClients = 300;
constexpr int kIdleClients = 300;
/// Each sends one long failing run a second, within the limits of a device.
constexpr int kFloodDevices = 8;
constexpr int kSiegeSeconds = 25;
constexpr auto kSlowByteEvery = std::chrono::seconds(3);
constexpr auto kReadEvery = std::chrono::milliseconds(50);

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

/// The CPU time of the calling thread: unlike the wall clock, it leaves out the time that other
/// work on a shared machine took the core.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

std::string DeviceId(int i) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", i);
    return id;
}

/// A 3-minute bot run of `seed` recorded by the game built beside this benchmark.
std::string RecordRun(const fs::path& dir, int seed, long long& score) {
    const fs::path game = fs::canonical("/proc/self/exe").parent_path() / "orbit-rush";
    const fs::path replay = dir / ("run-" + std::to_string(seed) + ".bin");
    const std::string command = game.string() + " --headless --bot --frames " +
                                std::to_string(kRunFrames) + " --seed " + std::to_string(seed) +
                                " --record " + replay.string() + " > " + (dir / "run.log").string();
    if (std::system(command.c_str()) != 0)
        return "";
    std::ifstream f(replay, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    // The claim is whatever the verifier finds: the measurement is of the replaying.
    score = VerifyRun({"1", "bench", 0, bytes, "", ""}).score;
    return bytes;
}

/// Verified submissions a second, or 0 when the run could not be recorded or verified.
double BenchVerification(const fs::path& dir) {
    long long score = 0;
    const std::string bytes = RecordRun(dir, 1, score);
    if (bytes.empty()) {
        std::printf("verification: cannot record a run with the game\n");
        return 0.0;
    }
    if (const Reason refused = InspectReplay(bytes).reason; refused != Reason::None) {
        // "build": orbit-rush was built at another revision than this benchmark.
        std::printf("verification: the recorded run is refused (%s)\n",
                    std::string(Code(refused)).c_str());
        return 0.0;
    }
    const QueuedRun run{"1", "bench", score, bytes, "", ""};
    const auto start = Clock::now();
    const double startCpu = ThreadCpuSeconds();
    int accepted = 0;
    for (int i = 0; i < kVerifications; ++i)
        accepted += VerifyRun(run).reason == Reason::None;
    const double each = (ThreadCpuSeconds() - startCpu) / kVerifications;
    const double eachWall = Seconds(start) / kVerifications;
    std::printf("verification: 3-minute bot run (%zu bytes, score %lld), %d of %d accepted\n",
                bytes.size(), score, accepted, kVerifications);
    if (accepted != kVerifications)
        return 0.0;
    std::printf(
        "  %.3f s of CPU each, %.0f x real time: %.1f verified submissions/s per verifier core "
        "(goal >= 5); %.3f s each on the wall clock\n",
        each, 180.0 / each, 1.0 / each, eachWall);
    return 1.0 / each;
}

/// `count` devices with a best score each, through the storage's own writes.
void FillBoard(Storage& storage, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string id = DeviceId(i);
        storage.AddDevice({id, "Player " + std::to_string(i), std::string(64, '0')});
        const Offered run = storage.OfferRun(
            // Seeds no recorded run plays: those belong to the siege's devices.
            {id, "bench", "identity" + std::to_string(i), std::to_string(kFillSeeds + i), "", i,
             "replay"},
            {count, count});
        storage.FinishRun({run.id, id, i, "replay", "", storage.NextRun("bench", {})->ticket},
                          Reason::None, i * 7 % 5000, {});
    }
}

/// The 99th percentiles of the ways of reading, in milliseconds; -1 where not measured.
struct BoardReads {
    double perRead = -1.0;
    double keptAlive = -1.0;
    double around = -1.0;
};

/// `kReaders` clients at once, each reading `kReadsEach` times what `target` gives it; returns
/// the p99 in milliseconds.
double ReadPhase(int port, const char* what, bool keepAlive,
                 const std::function<std::string(std::mt19937&)>& target) {
    std::vector<std::vector<double>> latencies(kReaders);
    std::vector<std::thread> readers;
    std::atomic<int> failed = 0;
    const auto start = Clock::now();
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&, r] {
            std::mt19937 random(static_cast<unsigned>(r));
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(keepAlive);
            for (int i = 0; i < kReadsEach; ++i) {
                const std::string path = target(random);
                const auto t = Clock::now();
                const auto res = client.Get(path);
                latencies[r].push_back(Seconds(t) * 1000.0);
                failed += !res || res->status != 200;
            }
        });
    for (std::thread& t : readers)
        t.join();
    const double wall = Seconds(start);
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::printf("  %-34s p50 %6.2f ms, p99 %6.2f ms, %6.0f/s, %d failed (goal p99 <= 10 ms)\n",
                what, Percentile(all, 0.5), Percentile(all, 0.99),
                static_cast<double>(all.size()) / wall, failed.load());
    return Percentile(all, 0.99);
}

/// Board reads from `kReaders` clients at once: the game's way, a new connection for each read;
/// a browser's, one connection kept for all; and the top 10 with a device's neighbours.
BoardReads BenchBoardReads(const char* name, const std::vector<std::string>& storageArgs,
                           const fs::path& dir) {
    const int port = orbit::test::FreeLoopbackPort();
    std::vector<std::string> args{
        (fs::canonical("/proc/self/exe").parent_path() / "orbit-rush-server").string(), "--port",
        std::to_string(port), "--rate-address", "1000000000"};
    args.insert(args.end(), storageArgs.begin(), storageArgs.end());
    orbit::test::ChildProcess server(args, (dir / "server.log").string());
    BoardReads p99;
    if (!orbit::test::AwaitListener(port, std::chrono::seconds(20))) {
        std::printf("board reads (%s): the server did not start\n", name);
        return p99;
    }
    std::printf("board reads (%s): %d clients x %d reads, top 10 of %d\n", name, kReaders,
                kReadsEach, kBoardScores);
    const auto top = [](std::mt19937&) { return std::string("/v1/boards/all?limit=10"); };
    p99.perRead = ReadPhase(port, "a connection a read:", false, top);
    p99.keptAlive = ReadPhase(port, "kept-alive connections:", true, top);
    p99.around = ReadPhase(port, "kept-alive, with around=DEVICE:", true, [](std::mt19937& r) {
        return "/v1/boards/all?limit=10&around=" + DeviceId(static_cast<int>(r() % kBoardScores));
    });
    return p99;
}

/// A million best scores straight into the SQLite file the server's storage made.
void BulkFillSqlite(const fs::path& db) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* device = nullptr;
    sqlite3_stmt* best = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO devices (id, name, key) VALUES (?, 'Player', '')", -1,
                       &device, nullptr);
    sqlite3_prepare_v2(raw, "INSERT INTO best VALUES ('all', ?, ?, 0)", -1, &best, nullptr);
    std::mt19937 random(7);
    for (int i = 0; i < kRankScores; ++i) {
        const std::string id = DeviceId(i);
        sqlite3_bind_text(device, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(device);
        sqlite3_reset(device);
        sqlite3_bind_text(best, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(best, 2, random() % 100000);
        sqlite3_step(best);
        sqlite3_reset(best);
    }
    sqlite3_finalize(device);
    sqlite3_finalize(best);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

/// A million best scores into Redis, pipelined.
void BulkFillRedis(int port) {
    redisContext* c = redisConnect("127.0.0.1", port);
    std::mt19937 random(7);
    constexpr int kBatch = 10000;
    for (int i = 0; i < kRankScores; i += kBatch) {
        for (int j = i; j < i + kBatch; ++j) {
            const std::string id = DeviceId(j);
            const std::string score = std::to_string(random() % 100000);
            redisAppendCommand(c, "ZADD orbit:board:all %s %s", score.c_str(), id.c_str());
            redisAppendCommand(c, "HSET orbit:device:%s name Player", id.c_str());
        }
        for (int j = 0; j < 2 * kBatch; ++j) {
            void* reply = nullptr;
            redisGetReply(c, &reply);
            freeReplyObject(reply);
        }
    }
    redisFree(c);
}

/// The p99 in microseconds of `kLookups` calls of `lookup`, each for a device at random.
double LookupP99(const std::function<void(const std::string&)>& lookup) {
    std::mt19937 random(3);
    std::vector<double> micros;
    for (int i = 0; i < kLookups; ++i) {
        const std::string id = DeviceId(static_cast<int>(random() % kRankScores));
        const auto t = Clock::now();
        lookup(id);
        micros.push_back(Seconds(t) * 1e6);
    }
    return Percentile(micros, 0.99);
}

/// The floor under a rank lookup on SQLite: a bare read of the device's row by its index.
double SqliteFloor(const fs::path& db) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(raw, "SELECT score FROM best WHERE board = 'all' AND device = ?", -1, &read,
                       nullptr);
    const double p99 = LookupP99([&](const std::string& id) {
        sqlite3_bind_text(read, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(read);
        sqlite3_reset(read);
    });
    sqlite3_finalize(read);
    sqlite3_close(raw);
    return p99;
}

/// The floor under a rank lookup on Redis: a bare ZREVRANK.
double RedisFloor(int port) {
    redisContext* c = redisConnect("127.0.0.1", port);
    const double p99 = LookupP99([&](const std::string& id) {
        freeReplyObject(redisCommand(c, "ZREVRANK orbit:board:all %s", id.c_str()));
    });
    redisFree(c);
    return p99;
}

/// The p99 of the lookups in microseconds, printed beside `floor`'s.
double BenchRankLookups(const char* name, Storage& storage, double floor) {
    const double p99 = LookupP99([&](const std::string& id) {
        if (storage.Around("all", id, 0).size() != 1)
            std::printf("rank lookup (%s): no row for %s\n", name, id.c_str());
    });
    std::printf(
        "rank lookup (%s) among %d scores: p99 %.0f us; the floor (%s) p99 %.0f us: %.1f x\n", name,
        kRankScores, p99,
        std::string_view(name) == "Redis" ? "a bare ZREVRANK" : "a bare index read", floor,
        p99 / floor);
    return p99;
}

int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/// How often the server cut the sockets of the siege.
struct Cuts {
    long long slow = 0;
    long long idle = 0;
};

/// Holds `kSlowClients` connections sending a byte of their head every 3 s and `kIdleClients`
/// kept alive after one read, each opened again as soon as the server cuts it, until `stop`.
Cuts HoldSockets(int port, const std::atomic<bool>& stop) {
    struct Held {
        int fd = -1;
        bool slow = false;
        Clock::time_point next{};
    };
    std::vector<Held> held(kSlowClients + kIdleClients);
    for (int i = 0; i < kSlowClients; ++i)
        held[static_cast<size_t>(i)].slow = true;
    std::vector<pollfd> fds(held.size());
    Cuts cuts;
    char sink[4096];
    while (!stop) {
        const auto now = Clock::now();
        for (Held& h : held) {
            if (h.fd < 0) {
                h.fd = ConnectLoopback(port);
                const std::string start = h.slow ? "GET /v1/daily HTTP/1.1\r\nX-Slow: "
                                                 : "GET /v1/daily HTTP/1.1\r\nHost: b\r\n\r\n";
                if (h.fd >= 0)
                    send(h.fd, start.data(), start.size(), MSG_NOSIGNAL);
                h.next = now + kSlowByteEvery;
            } else if (h.slow && now >= h.next) {
                send(h.fd, "a", 1, MSG_NOSIGNAL);
                h.next = now + kSlowByteEvery;
            }
        }
        for (size_t i = 0; i < held.size(); ++i)
            fds[i] = {held[i].fd, POLLIN, 0};
        poll(fds.data(), fds.size(), 100);
        for (size_t i = 0; i < held.size(); ++i) {
            if (held[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = recv(held[i].fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0 || (n < 0 && errno == EAGAIN))
                continue;
            close(held[i].fd);
            held[i].fd = -1;
            ++(held[i].slow ? cuts.slow : cuts.idle);
        }
    }
    for (const Held& h : held)
        if (h.fd >= 0)
            close(h.fd);
    return cuts;
}

/// A device of the benchmark, registered with a key pair of its own.
struct BenchDevice {
    std::string id;
    std::string privateKey;
};

std::optional<BenchDevice> RegisterDevice(int port, const std::string& name) {
    const std::unique_ptr<orbit::DeviceSigner> signer = orbit::DeviceSigner::Make();
    std::optional<orbit::DeviceKey> key;
    signer->MakeKey([&](std::optional<orbit::DeviceKey> made) { key = std::move(made); });
    signer->Poll();
    httplib::Client client("127.0.0.1", port);
    const auto res = client.Post(
        "/v1/devices", nlohmann::json{{"name", name}, {"key", key ? key->publicKey : ""}}.dump(),
        "application/json");
    if (!key || !res || res->status != 201)
        return std::nullopt;
    return BenchDevice{nlohmann::json::parse(res->body)["device"], key->privateKey};
}

/// Posts `replay` claiming `claim`, signed by `device`, within `client`'s time-outs; from
/// `address` as a trusted proxy forwards it, when it is given.
httplib::Result PostRun(httplib::Client& client, const BenchDevice& device,
                        const std::string& replay, long long claim,
                        const std::string& address = "") {
    const std::string body =
        nlohmann::json{{"claim", claim}, {"replay", orbit::Base64(replay)}}.dump();
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::string signature;
    const std::unique_ptr<orbit::DeviceSigner> signer = orbit::DeviceSigner::Make();
    signer->Sign(device.privateKey, orbit::SignedText("POST", "/v1/runs", now, body),
                 [&](std::optional<std::string> s) { signature = s.value_or(""); });
    signer->Poll();
    httplib::Headers headers{{"X-Orbit-Device", device.id},
                             {"X-Orbit-Time", std::to_string(now)},
                             {"X-Orbit-Signature", signature}};
    if (!address.empty())
        headers.emplace("X-Forwarded-For", address);
    return client.Post("/v1/runs", headers, body, "application/json");
}

/// Submits `replay` claiming `claim`, waiting at most a second for the answer; its status, or 0.
/// The first refusal of each status is printed.
int SubmitRun(int port, const BenchDevice& device, const std::string& replay, long long claim) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(1));
    const auto res = PostRun(client, device, replay, claim);
    static std::mutex printed;
    static std::set<int> seen;
    if (res && res->status >= 400) {
        std::lock_guard lock(printed);
        if (seen.insert(res->status).second)
            std::printf("  a flood run was answered %d %s\n", res->status, res->body.c_str());
    }
    return res ? res->status : 0;
}

/// The address the honest player's requests come from, as the proxy trusted on loopback tells:
/// a documentation address, only ever named in a header.
constexpr const char* kHonestAddress = "192.0.2.7";

/// Seconds from submitting an honest run to its verdict, as the game's client goes about it: sent
/// again a second later while its address has as many runs waiting as it may, then its state
/// asked for (GET /v1/runs/{id}?wait=25); -1 when it was not accepted.
double HonestRun(int port, const BenchDevice& device, const std::string& replay, long long claim) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(30));
    const auto start = Clock::now();
    auto res = PostRun(client, device, replay, claim, kHonestAddress);
    for (int i = 0; i < 60 && res && res->status == 429; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        res = PostRun(client, device, replay, claim, kHonestAddress);
    }
    for (int i = 0; i < 8 && res && res->status == 202; ++i) {
        const std::string id = nlohmann::json::parse(res->body)["run"];
        res = client.Get("/v1/runs/" + id + "?wait=25");
    }
    if (res && res->status == 200)
        return Seconds(start);
    std::printf("  the honest run was answered %s\n",
                res ? (std::to_string(res->status) + " " + res->body).c_str()
                    : httplib::to_string(res.error()).c_str());
    return -1.0;
}

/// `count` runs that each play `base` whole and fail at its end: 1, 2, 3 ... idle frames more
/// than it holds (so many that no state hash is due), claiming a point more than it scored.
std::vector<std::string> FailingRuns(const std::string& base, int count) {
    std::string error;
    const auto replay =
        orbit::ParseReplay(reinterpret_cast<const uint8_t*>(base.data()), base.size(), error);
    std::vector<std::string> runs;
    if (!replay)
        return runs;
    // The game writes a frame that keeps the last frame time in a shorter record than one that
    // changes it: the idle frames take another time, so that the file is as the game writes it.
    orbit::FrameReader frames(replay->frames);
    orbit::ReplayFrame frame;
    while (frames.Next(frame, error)) {
    }
    const float idle = frame.frameTime == 1.0f / 30.0f ? 1.0f / 60.0f : 1.0f / 30.0f;
    for (int extra = 1; extra <= count; ++extra) {
        orbit::Replay longer = *replay;
        orbit::FrameWriter writer(longer.frames);
        for (int i = 0; i < extra; ++i)
            writer.BeginFrame(idle);
        longer.frameCount += static_cast<uint32_t>(extra);
        std::vector<uint8_t> bytes;
        if (orbit::EncodeReplay(longer, bytes, error))
            runs.emplace_back(bytes.begin(), bytes.end());
    }
    return runs;
}

/// The p99 in milliseconds of GET /v1/daily and of a board's top 10 during the siege, and the
/// seconds an honest run took to its verdict.
struct SiegeReads {
    double daily = -1.0;
    double board = -1.0;
    double honest = -1.0;
};

/// One address lays siege to a server of its own: slow and idle sockets, and the flood of long
/// failing runs, while one client reads the day's challenge and another a board, 20 times a
/// second each, on a new connection each time (as the game does).
SiegeReads BenchSiege(const char* name, const std::vector<std::string>& storageArgs,
                      const fs::path& dir, const std::vector<std::string>& bases,
                      const std::vector<long long>& scores, const std::string& honest,
                      long long honestScore) {
    const int port = orbit::test::FreeLoopbackPort();
    std::vector<std::string> args{
        (fs::canonical("/proc/self/exe").parent_path() / "orbit-rush-server").string(), "--port",
        std::to_string(port), "--rate-address", "1000000000", "--max-connections-per-address",
        "2000",
        // The honest player comes from an address of its own, as it would off loopback.
        "--trusted-proxy", "127.0.0.1/32"};
    args.insert(args.end(), storageArgs.begin(), storageArgs.end());
    orbit::test::ChildProcess server(args, (dir / "siege.log").string());
    SiegeReads p99;
    if (!orbit::test::AwaitListener(port, std::chrono::seconds(20))) {
        std::printf("siege (%s): the server did not start\n", name);
        return p99;
    }
    std::vector<BenchDevice> devices;
    std::vector<std::vector<std::string>> runs;
    for (size_t d = 0; d < bases.size(); ++d) {
        const auto device = RegisterDevice(port, "Flood " + std::to_string(d));
        if (!device) {
            std::printf("siege (%s): cannot register a device\n", name);
            return p99;
        }
        devices.push_back(*device);
        runs.push_back(FailingRuns(bases[d], kSiegeSeconds));
    }
    const auto player = RegisterDevice(port, "Honest");
    if (!player) {
        std::printf("siege (%s): cannot register a device\n", name);
        return p99;
    }
    std::atomic<bool> stop = false;
    Cuts cuts;
    std::thread sockets([&] { cuts = HoldSockets(port, stop); });
    // The slow and idle sockets are in place before anything is measured.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::mutex answersMutex;
    std::map<int, int> answers;
    std::vector<std::thread> flood;
    const auto start = Clock::now();
    for (size_t d = 0; d < devices.size(); ++d)
        flood.emplace_back([&, d] {
            for (size_t k = 0; k < runs[d].size(); ++k) {
                std::this_thread::sleep_until(start + std::chrono::seconds(k));
                const int status = SubmitRun(port, devices[d], runs[d][k], scores[d] + 1);
                std::lock_guard lock(answersMutex);
                ++answers[status];
            }
        });
    const auto reads = [&](const std::string& path, std::vector<double>& ms, int& failed) {
        for (auto next = start; Clock::now() < start + std::chrono::seconds(kSiegeSeconds);
             next += kReadEvery) {
            std::this_thread::sleep_until(next);
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(std::chrono::seconds(5));
            const auto t = Clock::now();
            const auto res = client.Get(path);
            ms.push_back(Seconds(t) * 1000.0);
            failed += !res || res->status != 200;
            if (!res || res->status != 200)
                std::printf("  a read of %s failed after %.0f ms at %.1f s: %s\n", path.c_str(),
                            ms.back(), Seconds(start),
                            res ? std::to_string(res->status).c_str()
                                : httplib::to_string(res.error()).c_str());
        }
    };
    // Halfway through the flood, a player of another address (forwarded by the trusted loopback)
    // sends the run it played.
    std::thread honestPlayer([&] {
        std::this_thread::sleep_until(start + std::chrono::seconds(kSiegeSeconds / 2));
        p99.honest = HonestRun(port, *player, honest, honestScore);
    });
    std::vector<double> daily, board;
    int dailyFailed = 0, boardFailed = 0;
    std::thread dailyReader([&] { reads("/v1/daily", daily, dailyFailed); });
    std::thread boardReader([&] { reads("/v1/boards/all?limit=10", board, boardFailed); });
    dailyReader.join();
    boardReader.join();
    for (std::thread& t : flood)
        t.join();
    honestPlayer.join();
    stop = true;
    sockets.join();
    std::string answered;
    for (const auto& [status, count] : answers)
        answered += " " + std::to_string(count) + " x " +
                    (status ? std::to_string(status) : std::string("none within 1 s"));
    std::printf("siege (%s): %d slow + %d idle sockets, %zu long failing runs a second, %d s\n",
                name, kSlowClients, kIdleClients, devices.size(), kSiegeSeconds);
    std::printf("  runs answered:%s; sockets cut: %lld slow, %lld idle\n", answered.c_str(),
                cuts.slow, cuts.idle);
    p99.daily = Percentile(daily, 0.99);
    p99.board = Percentile(board, 0.99);
    std::printf(
        "  GET /v1/daily:       p50 %6.2f ms, p99 %6.2f ms, %d of %zu failed (goal p99 < "
        "100 ms)\n",
        Percentile(daily, 0.5), p99.daily, dailyFailed, daily.size());
    std::printf(
        "  board top 10:        p50 %6.2f ms, p99 %6.2f ms, %d of %zu failed (goal p99 < "
        "100 ms)\n",
        Percentile(board, 0.5), p99.board, boardFailed, board.size());
    std::printf("  an honest run:       verified in %.2f s (goal <= 10 s; -1: not accepted)\n",
                p99.honest);
    return p99;
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string error;
    if (!orbit::CatalogueTemplates::Load(error)) {
        std::printf("bench_server: %s\n", error.c_str());
        return 1;
    }
    const fs::path dir =
        fs::temp_directory_path() / ("orbit-bench-server-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const double verified = BenchVerification(dir);
    std::vector<std::string> bases;
    std::vector<long long> scores;
    for (int seed = 1; seed <= kFloodDevices; ++seed) {
        long long score = 0;
        bases.push_back(RecordRun(dir, seed, score));
        scores.push_back(score);
    }
    long long honestScore = 0;
    const std::string honest = RecordRun(dir, kFloodDevices + 1, honestScore);

    const int redisPort = orbit::test::FreeLoopbackPort();
    orbit::test::ChildProcess redis(
        {"/usr/bin/redis-server", "--bind", "127.0.0.1", "--port", std::to_string(redisPort),
         "--dir", dir.string(), "--save", "", "--appendonly", "no"},
        (dir / "redis.log").string());
    if (!orbit::test::AwaitListener(redisPort, std::chrono::seconds(10))) {
        std::printf("bench_server: redis-server did not start\n");
        return 1;
    }
    const std::string redisAddress = "127.0.0.1:" + std::to_string(redisPort);
    // Reads are what is measured: the append-only file would only slow the filling down.
    const StorageTarget redisTarget{"", redisAddress, "", true};
    {
        SqliteStorage sqlite((dir / "board.db").string());
        FillBoard(sqlite, kBoardScores);
        RedisStorage r(redisTarget);
        FillBoard(r, kBoardScores);
    }
    const BoardReads readsSqlite =
        BenchBoardReads("SQLite", {"--db", (dir / "board.db").string()}, dir);
    const BoardReads readsRedis =
        BenchBoardReads("Redis", {"--redis", redisAddress, "--allow-volatile-redis"}, dir);
    const SiegeReads siegeSqlite = BenchSiege("SQLite", {"--db", (dir / "board.db").string()}, dir,
                                              bases, scores, honest, honestScore);
    const SiegeReads siegeRedis =
        BenchSiege("Redis", {"--redis", redisAddress, "--allow-volatile-redis"}, dir, bases, scores,
                   honest, honestScore);

    redisContext* flush = redisConnect("127.0.0.1", redisPort);
    freeReplyObject(redisCommand(flush, "FLUSHALL"));
    redisFree(flush);
    const fs::path rankDb = dir / "rank.db";
    { SqliteStorage made(rankDb.string()); }
    BulkFillSqlite(rankDb);
    BulkFillRedis(redisPort);
    SqliteStorage sqlite(rankDb.string());
    RedisStorage r(redisTarget);
    const double floorSqlite = SqliteFloor(rankDb);
    const double floorRedis = RedisFloor(redisPort);
    const double rankSqlite = BenchRankLookups("SQLite", sqlite, floorSqlite);
    const double rankRedis = BenchRankLookups("Redis", r, floorRedis);
    std::printf(
        "board reads' p99 over the floor: SQLite %.0f x (%.2f ms), Redis %.0f x (%.2f ms)\n",
        readsSqlite.keptAlive * 1000 / floorSqlite, readsSqlite.keptAlive,
        readsRedis.keptAlive * 1000 / floorRedis, readsRedis.keptAlive);
    std::printf(
        "{\"verified_per_s_per_core\":%.2f,\"board_read_p99_ms_sqlite\":%.2f,"
        "\"board_read_p99_ms_redis\":%.2f,\"board_read_kept_alive_p99_ms_sqlite\":%.2f,"
        "\"board_read_kept_alive_p99_ms_redis\":%.2f,\"board_around_p99_ms_sqlite\":%.2f,"
        "\"board_around_p99_ms_redis\":%.2f,\"rank_lookup_p99_us_sqlite\":%.0f,"
        "\"rank_lookup_p99_us_redis\":%.0f,\"rank_floor_p99_us_sqlite\":%.0f,"
        "\"rank_floor_p99_us_redis\":%.0f,\"siege_daily_p99_ms_sqlite\":%.2f,"
        "\"siege_board_p99_ms_sqlite\":%.2f,\"siege_daily_p99_ms_redis\":%.2f,"
        "\"siege_board_p99_ms_redis\":%.2f,\"siege_honest_run_s_sqlite\":%.2f,"
        "\"siege_honest_run_s_redis\":%.2f}\n",
        verified, readsSqlite.perRead, readsRedis.perRead, readsSqlite.keptAlive,
        readsRedis.keptAlive, readsSqlite.around, readsRedis.around, rankSqlite, rankRedis,
        floorSqlite, floorRedis, siegeSqlite.daily, siegeSqlite.board, siegeRedis.daily,
        siegeRedis.board, siegeSqlite.honest, siegeRedis.honest);
    fs::remove_all(dir);
    return 0;
}
