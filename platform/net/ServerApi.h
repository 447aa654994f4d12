#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/services/GameServices.h"

namespace orbit {

/// The leaderboard server's wire contract: the requests the game sends, signed where the server
/// wants a signature, and its answers read defensively (they are outside input).
namespace server {

/// A device registered with the server. Its private key signs requests; it is never logged or
/// shown.
struct Device {
    std::string id;          ///< 32 hex digits, from the server
    std::string privateKey;  ///< 64 hex digits, made on the device (`DeviceKey`)
};

/// The id has the form the server issues and the key the form of a `DeviceKey`'s.
bool IsValid(const Device& device);

/// A request to sign, and the text its signature covers (`SignedText`).
struct SignedRequest {
    HttpRequest request;
    std::string text;
};
/// Puts a signature of the request's text on it.
void AddSignature(SignedRequest& signed_, const std::string& signature);

/// What became of a submitted run.
enum class Verdict {
    Accepted,
    Refused,  ///< final: the server will never take this replay
    Queued,   ///< taken, waiting for its verifier: ask for the run's state (`RunState`)
    Retry,    ///< no answer, too many requests, a server fault or a clock the server refused
};

struct SubmitAnswer {
    Verdict verdict = Verdict::Retry;
    std::string reason;  ///< the server's reason code; empty when accepted or never answered
    std::string message;
    std::string run;  ///< the server's id of the run, once it took it
    long long score = 0;
    int rank = 0;
    /// When the server refused the request's time: the server's clock, unix seconds.
    std::optional<long long> serverTime;
};

/// The server's address: "http://" or "https://", a host, maybe a port and a path; no query.
bool ValidUrl(std::string_view url);

/// `name` as the server takes a display name: letters, digits, space, "-", "_" and "." only,
/// trimmed, at most 24 characters; "Player" when nothing is left.
std::string DisplayName(std::string_view name);

/// Registers a device under `name` (made a display name first) with its public key.
HttpRequest RegisterDevice(const std::string& serverUrl, std::string_view name,
                           std::string_view publicKey);
/// The new device's id, or nothing when the answer is not a valid registration.
std::optional<std::string> ParseDevice(const HttpResponse& response);

SignedRequest SubmitRun(const std::string& serverUrl, long long claim,
                        std::span<const uint8_t> replay, const std::string& deviceId,
                        long long unixTime);
/// `unixTime` is the local clock when the answer came, to tell a refused clock. The answer to
/// `RunState` reads the same.
SubmitAnswer ParseSubmit(const HttpResponse& response, long long unixTime);
/// The state of the run the server took as `run`, waiting up to `waitSeconds` (0 to 25) for its
/// verdict.
HttpRequest RunState(const std::string& serverUrl, const std::string& run, int waitSeconds);

/// The top `limit` rows of `board`, and the rows around `deviceId` when it is not empty.
HttpRequest Board(const std::string& serverUrl, std::string_view board, int limit,
                  std::string_view deviceId);
/// Nothing when the answer is not a valid board.
std::optional<GameServices::BoardView> ParseBoard(const HttpResponse& response,
                                                  std::string_view deviceId);

/// Today's challenge: GET /v1/daily (unsigned).
HttpRequest Daily(const std::string& serverUrl);
/// Nothing when the answer is not a valid challenge: a date "YYYY-MM-DD", a seed of 1 to 2^31-1, a
/// planet of 0 or more, the board "daily-" and the date, and the day's end ("ends", unix seconds)
/// after its start (the client counts the day's time left from the date).
std::optional<GameServices::ServedDaily> ParseDaily(const HttpResponse& response);
/// The replay file of the run at `rank` (from 1) on `board`.
HttpRequest RunReplay(const std::string& serverUrl, std::string_view board, int rank);
/// The replay file's bytes; nothing when the answer holds none.
std::optional<std::vector<uint8_t>> ParseRunReplay(const HttpResponse& response);

}  // namespace server

}  // namespace orbit
