/*
 * Answers the HTTP API: devices register and sign their requests, runs are offered and their
 * verdicts read, and boards, daily challenges and replays are handed out. `Install` wraps each
 * handler in the address limit; the handler then parses its input, checks the signature where one
 * is needed, asks the storage and answers through the helpers at the top. A run passes from
 * `SubmitRun` into the storage, where `ReadRun` later finds its state or parks the request until a
 * verdict comes. Two clocks are in use: the server clock for signatures and days, the steady clock
 * for rates and waits.
 */
#include "server/Api.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "replay/RunIdentity.h"
#include "server/Crypto.h"
#include "server/DailyChallenge.h"
#include "server/Log.h"
#include "server/ParkedWaits.h"
#include "server/Requests.h"
#include "server/RunCheck.h"
#include "server/Signature.h"

namespace orbit::server {

namespace {

using nlohmann::json;

constexpr const char* kModule = "api";
constexpr const char* kJson = "application/json";
constexpr int kAroundRadius = 2;
/// The longest a run's state is waited for in one request.
constexpr long long kMaxWaitSeconds = 25;

// Counts from an arbitrary start, so only differences mean anything. Setting the system time does
// not move it.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Refuse(httplib::Response& res, Reason reason) {
    res.status = Status(reason);
    res.set_content(ErrorBody(reason), kJson);
}

void Refuse(httplib::Response& res, Reason reason, std::string_view message) {
    res.status = Status(reason);
    res.set_content(ErrorBody(reason, message), kJson);
}

// Text that is not valid UTF-8 gets replacement characters. By default `dump` throws on it, and
// one bad name would then turn a whole board into an error.
void Answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJson);
}

json RowsJson(const std::vector<BoardRow>& rows) {
    json out = json::array();
    for (const BoardRow& r : rows)
        out.push_back(
            {{"rank", r.rank}, {"name", r.name}, {"score", r.score}, {"device", r.device}});
    return out;
}

/// 0 to `high`, written in decimal digits only.
std::optional<long long> WholeUpTo(std::string_view text, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `from_chars` stops at the first character that is no digit, so "20s" leaves `end` short of
    // the text's end. It does accept a minus sign, and "-0" would pass as 0 without the test for
    // it. A number too big for the type comes back as an error in `ec`.
    if (text.empty() || text[0] == '-' || ec != std::errc() || end != text.data() + text.size() ||
        value > high)
        return std::nullopt;
    return value;
}

/// A run's state as the API tells it: queued (202), accepted (200, its score and ranks), or
/// refused (the refusal's status and body).
void AnswerStatus(httplib::Response& res, const RunStatus& status) {
    switch (status.state) {
        case RunState::Queued:
            return Answer(res, 202, {{"run", status.id}, {"state", "queued"}});
        case RunState::Accepted:
            // "rank" is on the board the run is for, its day's for a daily run; "all_rank" on
            // "all".
            return Answer(res, 200,
                          {{"run", status.id},
                           {"state", "accepted"},
                           {"accepted", true},
                           {"reason", ""},
                           {"score", status.score},
                           {"rank", status.rank},
                           {"board", status.board},
                           {"all_rank", status.allRank}});
        // Built here and not by `Refuse`, whose body is made from a reason alone and cannot name
        // the run.
        case RunState::Refused:
            return Answer(res, Status(status.reason),
                          {{"run", status.id},
                           {"state", "refused"},
                           {"accepted", false},
                           {"reason", std::string(Code(status.reason))},
                           {"message", std::string(Message(status.reason))}});
    }
}

// Keeps an absent parameter apart from an empty one: without "wait" a read does not wait, while
// "?wait=" is a bad request.
std::optional<std::string> Param(const httplib::Request& req, const char* name) {
    if (!req.has_param(name))
        return std::nullopt;
    return req.get_param_value(name);
}

}  // namespace

// The storage, the clock, the daily secret and the web verifier are kept by reference or pointer
// and must outlive this object; the limits are copied. With the default limits the two limiters
// are given 600 and 150, and 60 and 15.
Api::Api(Storage& storage, const ApiLimits& limits, const ServerClock& clock,
         DailySecret& dailySecret, int planetCount, const WebVerifier* web)
    : storage_(storage),
      limits_(limits),
      clock_(clock),
      dailySecret_(dailySecret),
      planetCount_(planetCount),
      web_(web),
      byAddress_(limits.perAddressPerMinute, limits.perAddressPerMinute / 4),
      byDevice_(limits.perDevicePerMinute, limits.perDevicePerMinute / 4) {}

// The routes hold `this`, so the object must stay where it is for as long as `server` serves.
void Api::Install(httplib::Server& server) {
    server.set_payload_max_length(limits_.maxBody);
    auto route = [this](void (Api::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            // `Resumed` is tested first, so a resumed request takes nothing more from its
            // address's allowance.
            if (!ParkedWaits::Resumed() && !AddressAllowed(req))
                return Refuse(res, Reason::RateLimited);
            (this->*handler)(req, res);
        };
    };
    server.Post("/v1/devices", route(&Api::RegisterDevice));
    server.Post("/v1/devices/name", route(&Api::RenameDevice));
    server.Post("/v1/runs", route(&Api::SubmitRun));
    // The handlers read the bracketed parts as `req.matches[1]` and `[2]`. `[^/]+` stops at a
    // slash, so the board route does not catch the longer replay path.
    server.Get(R"(/v1/runs/([^/]+))", route(&Api::ReadRun));
    server.Get(R"(/v1/boards/([^/]+))", route(&Api::ReadBoard));
    server.Get("/v1/daily", route(&Api::ReadDaily));
    server.Get(R"(/v1/boards/([^/]+)/runs/([^/]+)/replay)", route(&Api::DownloadReplay));
    // Whatever a handler lets escape, a storage failure for one, is answered as Unavailable, and
    // the exception's text stays out of the answer.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                    std::exception_ptr) { Refuse(res, Reason::Unavailable); });
    // Answers the server makes itself (an unknown path, a body over the limit) in the same form.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib calls this for the handlers' own refusals too; those have a body by now and keep
        // it. The status stays as it was: an unknown path is still 404, with the BadRequest body.
        if (res.body.empty())
            res.set_content(ErrorBody(res.status == 413 ? Reason::TooLarge : Reason::BadRequest),
                            kJson);
    });
}

std::string Api::ClientAddress(const httplib::Request& req) const {
    // The header may come several times, which means the same as one list: "a" and then "b, c" are
    // joined in order as "a,b, c".
    std::string forwarded;
    for (size_t i = 0; i < req.get_header_value_count("X-Forwarded-For"); ++i)
        forwarded += (i ? "," : "") + req.get_header_value("X-Forwarded-For", i);
    return proxies_.ClientOf(req.remote_addr, forwarded);
}

bool Api::AddressAllowed(const httplib::Request& req) {
    return byAddress_.Take(ClientAddress(req), Seconds());
}

// An unknown device and a signature that fails get the same answer. The signature is remembered
// even where a repeat is allowed; `repeat` only decides whether having seen it refuses the
// request. With a window of W seconds, one signed 10 seconds ago is kept for W - 9 more, and one
// signed 10 seconds ahead for W + 11.
Reason Api::Authenticate(const httplib::Request& req, DeviceRecord& device, Repeat repeat) {
    const auto headers = ParseSignedHeaders(req.get_header_value("X-Orbit-Device"),
                                            req.get_header_value("X-Orbit-Time"),
                                            req.get_header_value("X-Orbit-Signature"));
    if (!headers)
        return Reason::Unauthorised;
    std::optional<DeviceRecord> found = storage_.FindDevice(headers->device);
    // Read once, so that the signature check and the time the signature is kept for go by the same
    // moment.
    const long long now = clock_.Now();
    if (!found ||
        !SignatureHolds(*headers, found->publicKey, req.method, req.target, req.body, now))
        return Reason::Unauthorised;
    // Comes after the signature check, so that requests merely naming a device cannot use up its
    // allowance.
    if (!byDevice_.Take(found->id, Seconds()))
        return Reason::RateLimited;
    // Until its time is out of the window, when it would be refused anyway.
    if (!storage_.RememberSignature(headers->signature,
                                    headers->time + kSignatureWindow + 1 - now) &&
        repeat == Repeat::Refused)
        return Reason::Unauthorised;
    // Written only on success: a refused request leaves the caller's record untouched.
    device = std::move(*found);
    return Reason::None;
}

// Unsigned, as the server has no key for the device yet, so only the address limit holds it back.
void Api::RegisterDevice(const httplib::Request& req, httplib::Response& res) {
    const Parsed<Registration> registration = ParseDeviceBody(req.body);
    if (!registration.value)
        return Refuse(res, registration.reason);
    const DeviceRecord device{RandomHex(16), registration.value->name,
                              registration.value->publicKey};
    storage_.AddDevice(device);
    LogLine(kModule, "device " + device.id + " registered");
    Answer(res, 201, {{"device", device.id}});
}

void Api::RenameDevice(const httplib::Request& req, httplib::Response& res) {
    DeviceRecord device;
    // Repeats are refused, or an earlier rename sent again could put an old name back.
    if (const Reason r = Authenticate(req, device, Repeat::Refused); r != Reason::None)
        return Refuse(res, r);
    const Parsed<std::string> name = ParseNameBody(req.body);
    if (!name.value)
        return Refuse(res, name.reason);
    storage_.SetName(device.id, *name.value);
    Answer(res, 200, {{"name", *name.value}});
}

void Api::SubmitRun(const httplib::Request& req, httplib::Response& res) {
    DeviceRecord device;
    // A run sent again unchanged, its first answer lost within the same second, can only be
    // given that run's verdict again: the same signature is no threat here.
    if (const Reason r = Authenticate(req, device, Repeat::Allowed); r != Reason::None)
        return Refuse(res, r);
    // `Authenticate` does not look at the ban, so it is tested here, before the work of parsing
    // and inspecting the replay.
    if (device.banned)
        return Refuse(res, Reason::Banned);
    Parsed<RunSubmission> run = ParseRunBody(req.body);
    if (!run.value)
        return Refuse(res, run.reason);
    const Inspection inspection = InspectReplay(run.value->replay, web_);
    if (inspection.reason != Reason::None)
        return inspection.why.empty() ? Refuse(res, inspection.reason)
                                      : Refuse(res, inspection.reason, inspection.why);
    // Refers into `inspection`, which must live until the offer is made.
    const Replay& replay = *inspection.replay;
    const bool daily = IsDailyRun(replay);
    if (daily) {
        const std::string wrong =
            WrongDay(replay, dailySecret_.Bytes(), planetCount_, clock_.Now());
        if (!wrong.empty())
            return Refuse(res, Reason::WrongDay, wrong);
    }
    // The day's seed is everyone's; any other belongs to the device that sent it first.
    const NewRun offer{device.id,
                       ClientAddress(req),
                       RunIdentity(replay),
                       daily ? "" : std::to_string(replay.seed),
                       DailyBoardOf(replay),
                       run.value->claim,
                       std::move(run.value->replay)};
    // The replay's bytes have moved into `offer` by now, so `run` no longer holds them. The caps
    // go along with the offer; tested here beforehand, two requests at once could both find room.
    const Offered offered = storage_.OfferRun(offer, limits_.waiting);
    if (offered.refused != Reason::None)
        return Refuse(res, offered.refused);
    // Read back, not taken to be queued, since a run sent again may have its verdict already. The
    // run can also be gone by now, removed between the two calls.
    const std::optional<RunStatus> status = storage_.Status(offered.id);
    if (!status)
        return Refuse(res, Reason::Unavailable);
    AnswerStatus(res, *status);
}

void Api::ReadRun(const httplib::Request& req, httplib::Response& res) {
    const std::optional<long long> id = ParseRank(req.matches[1].str());
    const std::optional<std::string> waitText = Param(req, "wait");
    // No "wait" counts as 0. A value over the limit is refused, not cut down: 25 waits, 26 is a
    // bad request.
    const std::optional<long long> wait = waitText ? WholeUpTo(*waitText, kMaxWaitSeconds) : 0;
    if (!id || !wait)
        return Refuse(res, Reason::BadRequest);
    // Written out again from the number, so the storage and `ParkedWaits` are given the same
    // spelling of the id.
    const std::string run = std::to_string(*id);
    std::optional<RunStatus> status = storage_.Status(run);
    if (status && status->state == RunState::Queued && *wait > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(*wait);
        switch (ParkedWaits::Park(run, ClientAddress(req), until)) {
            case ParkedWaits::Outcome::Parked:
                // A verdict recorded before the park began is no longer told: it is read here.
                status = storage_.Status(run);
                // Returns with `res` unfilled: the request is parked, and its answer comes later.
                if (status && status->state == RunState::Queued)
                    return;
                // The verdict came in, or the run went, between the two reads. The park is taken
                // back because the answer is given right here.
                ParkedWaits::Unpark();
                break;
            case ParkedWaits::Outcome::Full:
                return Refuse(res, Reason::RateLimited,
                              "Too many reads wait for verdicts from this address or in all; "
                              "read again later.");
            // No more waiting: the state read at the start of this call is told, which is 202 if
            // the run is still queued.
            case ParkedWaits::Outcome::Ended:
                break;
        }
    }
    // Reached for an id that was never given out and for a run removed meanwhile.
    if (!status)
        return Refuse(res, Reason::BadRequest);
    AnswerStatus(res, *status);
}

void Api::ReadDaily(const httplib::Request&, httplib::Response& res) {
    // Worked out afresh for each request from the same secret, planet count and clock that
    // `SubmitRun` gives to `WrongDay`, so the challenge told here and the one checked there agree.
    // Change the arguments in both places.
    const DailyChallenge c =
        ChallengeOf(dailySecret_.Bytes(), DailyDate(clock_.Now()), planetCount_);
    Answer(res, 200,
           {{"date", c.date},
            {"seed", c.seed},
            {"planet", c.planet},
            {"board", c.board},
            {"ends", c.ends}});
}

void Api::ReadBoard(const httplib::Request& req, httplib::Response& res) {
    const Parsed<BoardQuery> query =
        ParseBoardQuery(req.matches[1].str(), Param(req, "limit"), Param(req, "around"));
    if (!query.value)
        return Refuse(res, query.reason);
    const BoardQuery& q = *query.value;
    // Stays an empty array when no device was asked about, so "around" is in the answer either
    // way. It is read apart from the top rows, so a run accepted in between may show in one and
    // not in the other.
    json around = json::array();
    if (!q.around.empty())
        around = RowsJson(storage_.Around(q.board, q.around, kAroundRadius));
    Answer(res, 200,
           {{"board", q.board},
            {"rows", RowsJson(storage_.Top(q.board, q.limit))},
            {"around", around}});
}

void Api::DownloadReplay(const httplib::Request& req, httplib::Response& res) {
    const Parsed<BoardQuery> query = ParseBoardQuery(req.matches[1].str(), {}, {});
    // The path names a place on the board, not a run's id: "/v1/boards/all/runs/1/replay" gives
    // whichever run leads "all" at that moment.
    const std::optional<long long> rank = ParseRank(req.matches[2].str());
    if (!query.value || !rank)
        return Refuse(res, Reason::BadRequest);
    const std::optional<std::string> replay = storage_.ReplayAt(query.value->board, *rank);
    if (!replay)
        return Refuse(res, Reason::NotFound);
    // The replay's own bytes, not JSON. No status is set, which httplib sends as 200.
    res.set_content(*replay, "application/octet-stream");
}

}  // namespace orbit::server
