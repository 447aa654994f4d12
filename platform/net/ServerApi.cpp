/*
 * Builds the requests for the leaderboard server and turns its answers into checked values; it
 * sends nothing itself and keeps no state between calls. A run submission passes through `ToSign`,
 * which returns the request with the text to sign; the caller has that text signed and calls
 * `AddSignature` before sending. The JSON answers are read through `Object`, `Text` and `Whole`,
 * which turn a malformed body or field into an empty value instead of an exception, and each
 * parser then decides what it can do without.
 */
#include "platform/net/ServerApi.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/net/Base64.h"
#include "platform/net/DeviceSigner.h"
#include "platform/net/Sha256.h"

namespace orbit::server {

namespace {

using nlohmann::json;

// Limits on what is kept of an answer: bytes for the texts, a count for the board's rows.
constexpr size_t kMaxReason = 32;
constexpr size_t kMaxMessage = 256;
constexpr size_t kMaxName = 64;
constexpr size_t kMaxRows = 100;
constexpr size_t kMaxRunId = 19;
/// A server that tells a time this far from ours refused our clock, not our signature.
constexpr long long kClockSkew = 60;

/// The path of `url` (what follows the host and port), without a trailing "/".
std::string PathOf(const std::string& url) {
    const size_t host = url.find("://") + 3;
    const size_t slash = url.find('/', host);
    std::string path = slash == std::string::npos ? "" : url.substr(slash);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Origin(const std::string& url) {
    const size_t host = url.find("://") + 3;
    // Without a slash `find` returns npos, and `substr` then keeps the whole address.
    return url.substr(0, url.find('/', host));
}

/// The answer's body as a JSON object, or null.
json Object(const HttpResponse& response) {
    // The `false` turns exceptions off: a body that does not parse becomes a discarded value,
    // which is no object and so ends as null.
    json body = json::parse(response.body, nullptr, false);
    return body.is_object() ? body : json();
}

std::string Text(const json& object, const char* key, size_t maxLength) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return "";
    std::string text = it->get<std::string>();
    // Cuts silently, by bytes. A caller that must tell an overlong text from one that just fits
    // has to ask for one byte more than its limit, as `ParseSubmit` does for the run id.
    return text.size() > maxLength ? text.substr(0, maxLength) : text;
}

std::optional<long long> Whole(const json& object, const char* key) {
    const auto it = object.find(key);
    // A number in quotes or with a fraction part, even 5.0, counts as missing.
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<long long>();
}

/// A run id as the server gives them: decimal digits, so it goes into a path as it is.
bool IsRunId(const std::string& id) {
    return !id.empty() &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as unix seconds.
std::optional<long long> ParseHttpDate(const std::string& date) {
    // Zeroed because `strptime` sets only the fields it reads.
    std::tm tm{};
    const char* end = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    // Text left over after "GMT" makes the date invalid too.
    if (!end || *end)
        return std::nullopt;
    // `timegm` reads the fields as UTC; `mktime` would shift them by the local time zone.
    return static_cast<long long>(timegm(&tm));
}

HttpRequest JsonRequest(const std::string& method, const std::string& serverUrl,
                        const std::string& path, std::string body) {
    HttpRequest r;
    r.method = method;
    r.url = Origin(serverUrl) + PathOf(serverUrl) + path;
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = std::move(body);
    return r;
}

SignedRequest ToSign(HttpRequest request, const std::string& serverUrl, const std::string& path,
                     const std::string& deviceId, long long unixTime) {
    request.headers.emplace_back("X-Orbit-Device", deviceId);
    request.headers.emplace_back("X-Orbit-Time", std::to_string(unixTime));
    // Signs the same path, time and body that the request carries, including the path from the
    // server's address. Changing any of them after this point would make the signature wrong. The
    // text is built before `request` is moved away.
    std::string text = SignedText(request.method, PathOf(serverUrl) + path, unixTime, request.body);
    return {std::move(request), std::move(text)};
}

}  // namespace

bool IsValid(const Device& device) {
    return IsHex(device.id, 32) && IsHex(device.privateKey, 64);
}

void AddSignature(SignedRequest& signed_, const std::string& signature) {
    signed_.request.headers.emplace_back("X-Orbit-Signature", signature);
}

bool ValidUrl(std::string_view url) {
    size_t host;
    if (url.starts_with("http://"))
        host = 7;
    else if (url.starts_with("https://"))
        host = 8;
    else
        return false;
    if (host >= url.size() || url[host] == '/' || url[host] == ':')
        return false;
    // A "?" or "#" would swallow the path that is appended later. The cast keeps bytes from 0x80
    // up from comparing as negative where `char` is signed, so they pass, while spaces and control
    // characters do not.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == '\x7f')
            return false;
    return true;
}

std::string DisplayName(std::string_view name) {
    constexpr size_t kMaxDisplayName = 24;
    std::string kept;
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == ' ' || c == '-' || c == '_' || c == '.')
            kept += c;
    const size_t first = kept.find_first_not_of(' ');
    // Leading spaces go before the cut, so they do not use up the 24 characters; trailing ones go
    // after it, since the cut itself may leave a space at the end. "  Ann!  " becomes "Ann".
    kept = first == std::string::npos ? "" : kept.substr(first, kMaxDisplayName);
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    return kept.empty() ? "Player" : kept;
}

HttpRequest RegisterDevice(const std::string& serverUrl, std::string_view name,
                           std::string_view publicKey) {
    return JsonRequest("POST", serverUrl, "/v1/devices",
                       json{{"name", DisplayName(name)}, {"key", publicKey}}.dump());
}

std::optional<std::string> ParseDevice(const HttpResponse& response) {
    if (response.status != 201 && response.status != 200)
        return std::nullopt;
    const json body = Object(response);
    if (body.is_null())
        return std::nullopt;
    std::string id = Text(body, "device", 32);
    // The form matters beyond this check: the id later goes into a header and a query as it is.
    if (!IsHex(id, 32))
        return std::nullopt;
    return id;
}

SignedRequest SubmitRun(const std::string& serverUrl, long long claim,
                        std::span<const uint8_t> replay, const std::string& deviceId,
                        long long unixTime) {
    // Put together by hand, since neither a number nor Base64 text holds a character that JSON
    // must escape.
    std::string body = "{\"claim\":" + std::to_string(claim) + ",\"replay\":\"";
    body += Base64(replay);
    body += "\"}";
    return ToSign(JsonRequest("POST", serverUrl, "/v1/runs", std::move(body)), serverUrl,
                  "/v1/runs", deviceId, unixTime);
}

// The verdict starts as `Retry` and moves only when the answer gives a clear reason, so an unclear
// answer never makes a run final. The reason and message are read for every status, as refusals
// carry them too.
SubmitAnswer ParseSubmit(const HttpResponse& response, long long unixTime) {
    SubmitAnswer answer;
    const int status = response.status;
    const json body = Object(response);
    if (!body.is_null()) {
        answer.reason = Text(body, "reason", kMaxReason);
        answer.message = Text(body, "message", kMaxMessage);
    }
    if (!body.is_null()) {
        // Asks for one character over the limit, so an overlong id shows up as 20 characters and
        // is dropped instead of being cut into another run's id.
        const std::string run = Text(body, "run", kMaxRunId + 1);
        if (run.size() <= kMaxRunId && IsRunId(run))
            answer.run = run;
    }
    // A 202 without a usable run id stays `Retry`: there would be no run to ask about.
    if (status == 202 && !answer.run.empty())
        answer.verdict = Verdict::Queued;
    if (status == 0 || status == 429 || status >= 500 || status == 202)
        return answer;
    if (status == 200) {
        const auto accepted = body.is_null() ? body.end() : body.find("accepted");
        // Only a JSON `true` accepts the run; a missing field, `false` or "true" in quotes does
        // not.
        if (accepted != body.end() && accepted->is_boolean() && accepted->get<bool>()) {
            answer.verdict = Verdict::Accepted;
            answer.score = Whole(body, "score").value_or(0);
            const long long rank = Whole(body, "rank").value_or(0);
            // A rank that is missing, below 1 or too large for an `int` becomes 0.
            answer.rank = rank > 0 && rank < (1ll << 31) ? static_cast<int>(rank) : 0;
        }
        // Otherwise a garbled answer from a server that means well: ask again later.
        return answer;
    }
    // A 401 may mean a wrong clock instead of a bad signature. With the server's date 61 seconds
    // from ours the verdict stays `Retry` and `serverTime` is set; at 60 seconds, or with no
    // readable date, it falls through to `Refused`.
    if (status == 401)
        if (const auto server = ParseHttpDate(response.date);
            server && std::llabs(*server - unixTime) > kClockSkew) {
            answer.serverTime = server;
            return answer;
        }
    // The other 4xx answers are final; what remains, such as a redirect, is worth another try.
    answer.verdict = status >= 400 && status < 500 ? Verdict::Refused : Verdict::Retry;
    return answer;
}

HttpRequest RunState(const std::string& serverUrl, const std::string& run, int waitSeconds) {
    // The longest wait of 25 seconds stays under the client's 30-second timeout, leaving time for
    // the answer to arrive.
    return JsonRequest(
        "GET", serverUrl,
        "/v1/runs/" + run + "?wait=" + std::to_string(std::clamp(waitSeconds, 0, 25)), "");
}

HttpRequest Board(const std::string& serverUrl, std::string_view board, int limit,
                  std::string_view deviceId) {
    std::string path = "/v1/boards/" + std::string(board) + "?limit=" + std::to_string(limit);
    if (!deviceId.empty())
        path += "&around=" + std::string(deviceId);
    return JsonRequest("GET", serverUrl, path, "");
}

HttpRequest RunReplay(const std::string& serverUrl, std::string_view board, int rank) {
    // The board's name comes from the server: a "/", "?" or ".." in it must not reach another
    // path.
    std::string segment;
    for (const char c : board) {
        // `std::isalnum` is undefined for negative values, which a plain `char` may hold.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_') {
            segment += c;
        } else {
            // Room for "%", two digits and the terminator: "/" becomes "%2F" and ".." becomes
            // "%2E%2E".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", u);
            segment += escaped;
        }
    }
    // The method keeps its default, GET.
    HttpRequest r;
    r.url = Origin(serverUrl) + PathOf(serverUrl) + "/v1/boards/" + segment + "/runs/" +
            std::to_string(rank) + "/replay";
    return r;
}

std::optional<std::vector<uint8_t>> ParseRunReplay(const HttpResponse& response) {
    if (response.status != 200 || response.body.empty())
        return std::nullopt;
    return std::vector<uint8_t>(response.body.begin(), response.body.end());
}

std::optional<GameServices::BoardView> ParseBoard(const HttpResponse& response,
                                                  std::string_view deviceId) {
    if (response.status != 200)
        return std::nullopt;
    const json body = Object(response);
    if (body.is_null() || !body.contains("rows") || !body["rows"].is_array())
        return std::nullopt;
    GameServices::BoardView page;
    // Both lists can reveal the player's own rank and score, but only the one read with `keep`
    // fills the page. A malformed row is skipped without losing the rest.
    auto read = [&](const json& rows, bool keep) {
        for (const json& row : rows) {
            if (!row.is_object() || (keep && page.rows.size() == kMaxRows))
                continue;
            const auto rank = Whole(row, "rank");
            const auto score = Whole(row, "score");
            if (!rank || !score || *rank < 1 || *rank >= (1ll << 31) || *score < 0)
                continue;
            // The empty check matters: a row without a device reads as "", which would match an
            // empty `deviceId`.
            const bool own = !deviceId.empty() && Text(row, "device", 32) == deviceId;
            if (own) {
                page.localRank = static_cast<int>(*rank);
                page.localScore = *score;
            }
            if (keep)
                page.rows.push_back(
                    {Text(row, "name", kMaxName), *score, own, static_cast<int>(*rank)});
        }
    };
    read(body["rows"], true);
    // Finds a player below the top rows: with ten rows shown and the player at 57, `localRank`
    // becomes 57 and no row is added.
    if (body.contains("around") && body["around"].is_array())
        read(body["around"], false);
    return page;
}

HttpRequest Daily(const std::string& serverUrl) {
    return JsonRequest("GET", serverUrl, "/v1/daily", "");
}

std::optional<GameServices::ServedDaily> ParseDaily(const HttpResponse& response) {
    if (response.status != 200)
        return std::nullopt;
    const json body = Object(response);
    if (body.is_null())
        return std::nullopt;
    GameServices::ServedDaily daily;
    daily.date = Text(body, "date", 10);
    daily.board = Text(body, "board", 16);
    const auto seed = Whole(body, "seed");
    const auto planet = Whole(body, "planet");
    const auto ends = Whole(body, "ends");
    std::tm day{};
    const char* end = strptime(daily.date.c_str(), "%Y-%m-%d", &day);
    // The length is checked as well because `strptime` also takes months and days of one digit.
    // The order counts: each optional is tested before it is read, and `day` is used only once the
    // date has parsed.
    if (daily.date.size() != 10 || !end || *end || daily.board != "daily-" + daily.date || !seed ||
        *seed < 1 || *seed > 0x7fffffff || !planet || *planet < 0 || *planet > 0x7fffffff ||
        !ends || *ends <= static_cast<long long>(timegm(&day)))
        return std::nullopt;
    daily.seed = static_cast<uint32_t>(*seed);
    daily.planet = static_cast<int>(*planet);
    return daily;
}

}  // namespace orbit::server
