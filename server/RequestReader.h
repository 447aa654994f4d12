#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/Reason.h"

namespace orbit::server {

/// Reads one HTTP/1.1 request from a connection's bytes as they come, within bounds: a head of
/// at most `maxHead` bytes (chunk lines and trailers count towards it) and a body of at most
/// `maxBody`, sent with Content-Length or chunked. The complete request is given again in one
/// form, its body whole and its length in Content-Length, for the routes to read from memory.
class RequestReader {
public:
    enum class State { NeedMore, Complete, Refused };

    RequestReader(size_t maxHead, size_t maxBody) : maxHead_(maxHead), maxBody_(maxBody) {}

    /// Takes the next bytes. Once Complete or Refused, further bytes are kept for the next
    /// request (`Leftover`) and not read.
    State Feed(std::string_view bytes);
    State GetState() const { return state_; }
    /// Why a Refused request was: `too_large` or `bad_request`.
    Reason Refusal() const { return refusal_; }
    /// Whether any byte of this request has come.
    bool Started() const { return started_; }
    /// True once, when the head asked to be told to go on before sending its body.
    bool TakeContinue();

    /// The complete request: its request line, its headers without the ones that framed it, a
    /// Content-Length, and its body.
    std::string TakeRequest();
    /// Bytes that came after the request (the start of the next one).
    std::string TakeLeftover();

private:
    enum class Part { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    State Step();
    State Refuse(Reason reason);
    State ReadHead(size_t end);
    /// The next line of what is pending (without its CRLF), or false while it is not all there.
    bool Line(std::string_view& line);
    std::string_view Pending() const { return std::string_view(buffer_).substr(pos_); }

    size_t maxHead_;
    size_t maxBody_;
    State state_ = State::NeedMore;
    Part part_ = Part::Head;
    Reason refusal_ = Reason::None;
    bool started_ = false;
    bool expectsContinue_ = false;
    size_t headBytes_ = 0;  ///< of the head, chunk lines and trailers read so far
    size_t chunkLeft_ = 0;
    size_t bodyLeft_ = 0;
    std::string buffer_;  ///< bytes taken, read up to `pos_`
    size_t pos_ = 0;
    std::string head_;  ///< the request line and the kept headers
    std::string body_;
};

}  // namespace orbit::server
