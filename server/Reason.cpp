/*
 * Ties each refusal reason to its code, HTTP status and message in one table. Code, Status and
 * Message go from a reason to its row, FromCode goes back from a code to the reason, and ErrorBody
 * makes the JSON answer from a row.
 */
#include "server/Reason.h"

#include <array>
#include <nlohmann/json.hpp>

namespace orbit::server {

namespace {

// The views point at string literals, so what Code and Message return stays valid as long as the
// program runs.
struct Entry {
    Reason reason;
    std::string_view code;
    int status;
    std::string_view message;
};

// A new reason needs a row here: without one Find falls back to the first row, and the refusal
// would carry an empty code and status 200. The row of None must therefore stay first, and no two
// rows may share a code.
constexpr std::array kTable = {
    Entry{Reason::None, "", 200, ""},
    Entry{Reason::Build, "build", 400,
          "The run was recorded by a build this server cannot verify."},
    Entry{Reason::Format, "format", 400,
          "The replay is of a format version this server cannot read."},
    Entry{Reason::Damaged, "damaged", 400, "The replay file is damaged."},
    Entry{Reason::Duplicate, "duplicate", 409, "This run was submitted before."},
    Entry{Reason::Copied, "copied", 409, "This run is another player's."},
    Entry{
        Reason::Mismatch, "mismatch", 422,
        "Replaying the run did not give the claimed score from a saved game the game could hold."},
    Entry{Reason::TooLong, "too_long", 422, "The run is longer than the server verifies."},
    Entry{Reason::WrongDay, "wrong_day", 422, "The run is not of a daily challenge open now."},
    Entry{Reason::RateLimited, "rate_limited", 429, "Too many requests; try again later."},
    Entry{Reason::Unauthorised, "unauthorised", 401, "The request's signature was not accepted."},
    Entry{Reason::TooLarge, "too_large", 413, "The request is larger than the server takes."},
    Entry{Reason::BadRequest, "bad_request", 400, "The request is not one the server understands."},
    Entry{Reason::Unavailable, "unavailable", 503,
          "The server cannot answer now; the run stays queued."},
    Entry{Reason::Banned, "banned", 403, "This device may not submit runs."},
    Entry{Reason::NotFound, "not_found", 404, "The board has no row at that rank."},
};

const Entry& Find(Reason reason) {
    for (const Entry& e : kTable)
        if (e.reason == reason)
            return e;
    return kTable[0];
}

}  // namespace

std::string_view Code(Reason reason) {
    return Find(reason).code;
}

int Status(Reason reason) {
    return Find(reason).status;
}

std::string_view Message(Reason reason) {
    return Find(reason).message;
}

Reason FromCode(std::string_view code) {
    // The empty code matches the row of None, so a caller cannot tell it from an unknown code.
    for (const Entry& e : kTable)
        if (e.code == code)
            return e.reason;
    return Reason::None;
}

std::string ErrorBody(Reason reason) {
    return ErrorBody(reason, Message(reason));
}

std::string ErrorBody(Reason reason, std::string_view message) {
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; by default dump
    // would throw on them.
    return nlohmann::json{{"accepted", false},
                          {"reason", std::string(Code(reason))},
                          {"message", std::string(message)}}
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orbit::server
