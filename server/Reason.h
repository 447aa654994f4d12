#pragma once

#include <string>
#include <string_view>

namespace orbit::server {

/// Why a request was refused; `None` when it was not.
enum class Reason {
    None,
    Build,
    Format,
    Damaged,
    Duplicate,
    Copied,
    Mismatch,
    TooLong,
    WrongDay,
    RateLimited,
    Unauthorised,
    TooLarge,
    BadRequest,
    Unavailable,
    Banned,
    NotFound,
};

/// The code the answer's "reason" holds: "build", "too_long"; empty for `None`.
std::string_view Code(Reason reason);
/// The HTTP status of a refusal.
int Status(Reason reason);
/// What a person is told.
std::string_view Message(Reason reason);
/// The reason of a code, `None` for one that is not a code.
Reason FromCode(std::string_view code);
/// The error body: {"accepted":false,"reason":...,"message":...}, with the reason's own message or
/// `message`.
std::string ErrorBody(Reason reason);
std::string ErrorBody(Reason reason, std::string_view message);

}  // namespace orbit::server
