/*
 * Answers the leaderboard's HTTP requests from memory, on a thread of its own, so that tests can
 * run the client against a real socket. A client first registers a device and its public key, then
 * submits runs signed with that key; a run that passes the checks joins the list from which ranks
 * and the board are worked out. Tests steer the answers (refusal, delay, clock, daily data) and
 * read the counts from their own thread, so `mutex_` guards the state shared with the handlers.
 * That state lives outside the HTTP server object, which is why it survives GoDown and ComeBack.
 */
#include "tests/support/LeaderboardServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

#include "server/Crypto.h"

namespace orbit::test {

namespace {

using nlohmann::json;

// Writes two lower-case digits a byte, high half first: 0xAF gives "af". The case matters, because
// a hash written this way is part of the signed message.
std::string HexOf(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> b(bytes);
    RAND_bytes(b.data(), static_cast<int>(b.size()));
    return HexOf(b.data(), b.size());
}

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return HexOf(digest, sizeof digest);
}

/// Whether `signatureHex` is the device's Ed25519 signature of the request, as the server checks.
bool SignatureHolds(const std::string& publicKeyHex, const std::string& signatureHex,
                    const std::string& method, const std::string& path, const std::string& time,
                    const std::string& body) {
    const auto key = server::FromHex(publicKeyHex);
    const auto signature = server::FromHex(signatureHex);
    // Four parts joined by single newlines, with none at the end: method, path, time, and the
    // body's SHA-256 as 64 hex digits. The signer must build the same bytes, so the time goes in
    // as the header's text and not as a parsed number.
    const std::string message = method + "\n" + path + "\n" + time + "\n" + Sha256Hex(body);
    // Either value may have failed to decode; both are tested before they are dereferenced, and a
    // failure counts as a bad signature.
    return key && signature && server::Ed25519Verify(*key, message, *signature);
}

std::optional<std::string> DecodeBase64(const std::string& text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    size_t size = static_cast<size_t>(n);
    // EVP_DecodeBlock counts three bytes for every four characters, padding included, so each
    // trailing '=' takes one off: "TQ==" decodes to 3 bytes, less 2, which leaves "M".
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        --size;
    out.resize(size);
    return out;
}

// Formats in UTC whatever the machine's time zone: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT". The
// day and month names follow the C locale unless the program sets another.
std::string HttpDate(long long unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// Returns void so that a handler can refuse and leave in one `return` statement.
void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(json{{"accepted", false}, {"reason", reason}, {"message", reason}}.dump(),
                    "application/json");
}

}  // namespace

LeaderboardServer::LeaderboardServer() {
    Listen(0);
}

LeaderboardServer::~LeaderboardServer() {
    GoDown();
}

// The order matters: the routes are set and the port bound before the thread starts, so `port_` is
// known to Url() when the constructor returns. Port 0 picks a free one and stores it; ComeBack
// passes the stored port to get the same address again.
void LeaderboardServer::Listen(int port) {
    http_ = std::make_unique<httplib::Server>();
    Routes();
    // One request a connection: a kept-alive one would hold the server's stop for seconds.
    http_->set_keep_alive_max_count(1);
    if (port == 0)
        port_ = http_->bind_to_any_port("127.0.0.1");
    else
        http_->bind_to_port("127.0.0.1", port);
    // listen_after_bind blocks until the server is stopped, hence the separate thread.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Waits up to about two seconds for the server to run, so that the caller's first request is
    // answered and an early GoDown has a running server to stop.
    for (int i = 0; i < 2000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LeaderboardServer::GoDown() {
    if (!http_)
        return;
    // The thread works on `*http_`, so it is stopped and joined before the object is freed. A run
    // request still being held can delay the join until it is released or its ten seconds are
    // over.
    http_->stop();
    thread_.join();
    http_.reset();
}

void LeaderboardServer::ComeBack() {
    if (!http_)
        Listen(port_);
}

void LeaderboardServer::AnswerRuns(int status, std::string reason) {
    std::lock_guard lock(mutex_);
    runStatus_ = status;
    runReason_ = std::move(reason);
}

void LeaderboardServer::HoldRuns(bool held) {
    {
        // The flag changes under the mutex so that a handler cannot miss the change between
        // testing it and going to sleep. The lock ends before the notify, so a woken handler can
        // take it at once.
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    released_.notify_all();
}

void LeaderboardServer::ServeDaily(std::string body) {
    std::lock_guard lock(mutex_);
    daily_ = std::move(body);
}

void LeaderboardServer::ServeDailyBoard(std::string body) {
    std::lock_guard lock(mutex_);
    dailyBoard_ = std::move(body);
}

std::vector<std::string> LeaderboardServer::DailyBoardRequests() const {
    std::lock_guard lock(mutex_);
    return dailyBoardRequests_;
}

void LeaderboardServer::SetClockOffset(long long seconds) {
    std::lock_guard lock(mutex_);
    clockOffset_ = seconds;
}

std::vector<LeaderboardServer::Run> LeaderboardServer::Accepted() const {
    // Returns a copy made under the lock, since a handler may add a run at any moment.
    std::lock_guard lock(mutex_);
    return accepted_;
}

int LeaderboardServer::Registrations() const {
    std::lock_guard lock(mutex_);
    // Counts registrations, not distinct keys: the same key sent twice makes two devices.
    return static_cast<int>(devices_.size());
}

int LeaderboardServer::RunRequests() const {
    std::lock_guard lock(mutex_);
    return runRequests_;
}

int LeaderboardServer::Unauthorised() const {
    std::lock_guard lock(mutex_);
    return unauthorised_;
}

void LeaderboardServer::Routes() {
    http_->Post("/v1/devices", [this](const httplib::Request& req, httplib::Response& res) {
        // With exceptions off, bad JSON gives a discarded value that fails is_object. Each
        // `contains` must come before the `[]` on the same key, because reading a missing key of a
        // const object is undefined.
        const json body = json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("name") || !body["name"].is_string() ||
            !body.contains("key") || !body["key"].is_string())
            return Refuse(res, 400, "bad_request");
        std::lock_guard lock(mutex_);
        // The key is stored as sent; one that cannot be decoded shows only later, as a 401 on a
        // run. The id is 16 random bytes, 32 hex digits.
        devices_.push_back(
            {RandomHex(16), body["key"].get<std::string>(), body["name"].get<std::string>()});
        res.status = 201;
        res.set_content(json{{"device", devices_.back().id}}.dump(), "application/json");
    });
    http_->Post("/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
        // A unique_lock, because the wait below has to let go of the mutex; otherwise HoldRuns
        // could never release the request.
        std::unique_lock lock(mutex_);
        // Counted before the wait, so a test can see that a held request has arrived.
        ++runRequests_;
        released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
        // Read after the wait, so a held request is judged by the time of its release; ten seconds
        // at the most is little against the 300 allowed.
        const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count() +
                              clockOffset_;
        // Set before the checks, so that a refusal carries the server's time too.
        res.set_header("Date", HttpDate(now));
        const std::string id = req.get_header_value("X-Orbit-Device");
        const std::string time = req.get_header_value("X-Orbit-Time");
        const auto device = std::find_if(devices_.begin(), devices_.end(),
                                         [&](const Device& d) { return d.id == id; });
        // The limit is inclusive on both sides: 300 s off passes, 301 s fails. A clock offset of
        // 3600 therefore refuses a client that signs with the machine's time.
        const bool timely = !time.empty() && std::llabs(std::atoll(time.c_str()) - now) <= 300;
        // The unknown device is tested first because `device->publicKey` may not be read at the
        // end iterator. All three failures give the same 401 and count once.
        if (device == devices_.end() || !timely ||
            !SignatureHolds(device->publicKey, req.get_header_value("X-Orbit-Signature"), "POST",
                            req.target, time, req.body)) {
            ++unauthorised_;
            return Refuse(res, 401, "unauthorised");
        }
        const json body = json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("claim") || !body["claim"].is_number_integer() ||
            !body.contains("replay") || !body["replay"].is_string())
            return Refuse(res, 400, "bad_request");
        const auto replay = DecodeBase64(body["replay"].get<std::string>());
        if (!replay)
            return Refuse(res, 400, "damaged");
        // The answer set by the test comes after the signature and format checks, so it does not
        // hide a 401 or 400, and a run refused here is not stored.
        if (runStatus_ != 200)
            return Refuse(res, runStatus_, runReason_);
        const long long claim = body["claim"].get<long long>();
        accepted_.push_back({id, claim, *replay});
        // One more than the number of accepted runs with a higher claim, so equal claims share a
        // rank: after 500 and 300, another 300 is second. Runs are counted here, not devices.
        const auto rank = std::count_if(accepted_.begin(), accepted_.end(),
                                        [&](const Run& r) { return r.claim > claim; }) +
                          1;
        res.set_content(json{{"accepted", true},
                             {"reason", ""},
                             {"score", claim},
                             {"rank", rank},
                             {"board", "all"}}
                            .dump(),
                        "application/json");
    });
    http_->Get("/v1/daily", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        if (daily_.empty())
            return Refuse(res, 404, "not_found");
        res.set_content(daily_, "application/json");
    });
    http_->Get(R"(/v1/boards/daily-[0-9-]+)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard lock(mutex_);
                   // The target keeps the query string, so a test can check the parameters as well
                   // as the day.
                   dailyBoardRequests_.push_back(req.target);
                   res.set_content(dailyBoard_, "application/json");
               });
    http_->Get("/v1/boards/all", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        std::map<std::string, long long> best;
        // Keeps each device's highest claim. A new map entry starts at 0, so a negative claim
        // shows as 0.
        for (const Run& r : accepted_)
            best[r.device] = std::max(best[r.device], r.claim);
        std::vector<std::pair<std::string, long long>> order(best.begin(), best.end());
        // Equal scores come in no fixed order and still get successive ranks, as the rank is the
        // position in this list.
        std::sort(order.begin(), order.end(),
                  [](const auto& a, const auto& b) { return a.second > b.second; });
        const size_t limit = req.has_param("limit") ? std::stoul(req.get_param_value("limit")) : 10;
        const std::string around = req.get_param_value("around");
        json rows = json::array();
        json near = json::array();
        // Goes through the whole list even past `limit`, because the device asked for may rank
        // lower: with a limit of 10, the 14th is found only in "around", while the 3rd is in both
        // lists.
        for (size_t i = 0; i < order.size(); ++i) {
            std::string name;
            for (const Device& d : devices_)
                if (d.id == order[i].first)
                    name = d.name;
            const json row{{"rank", i + 1},
                           {"name", name},
                           {"score", order[i].second},
                           {"device", order[i].first}};
            if (i < limit)
                rows.push_back(row);
            if (order[i].first == around)
                near.push_back(row);
        }
        res.set_content(json{{"board", "all"}, {"rows", rows}, {"around", near}}.dump(),
                        "application/json");
    });
}

}  // namespace orbit::test
