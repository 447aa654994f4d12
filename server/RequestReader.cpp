/*
 * Turns the bytes of a connection, in pieces of any size, into one checked HTTP/1.x request. Feed
 * appends to a buffer and runs Step, a state machine that goes from part to part until it lacks
 * bytes, refuses or is done. ReadHead picks the framing from the headers, and that decides which
 * parts follow. Bytes before the read position are used up, those after it are pending. The taking
 * methods rebuild the request and hand over what came behind it, so they belong after Complete.
 */
#include "server/RequestReader.h"

#include <algorithm>
#include <charconv>

namespace orbit::server {

namespace {

// Only the full pair ends a line. A lone CR or LF in the head stays inside its field, where the
// check for control characters refuses it.
constexpr std::string_view kLineEnd = "\r\n";
/// A chunk's size line: some hex digits and perhaps an extension, which is not read.
constexpr size_t kMaxChunkLine = 256;
// Eighteen digits stay below 2^63, so an accepted length fits a 64-bit size.
constexpr size_t kMaxLengthDigits = 18;

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Empty text is no token, so a header line such as ": x" is refused for its missing name.
bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

/// Visible characters, spaces and tabs, and bytes of UTF-8; no control character.
bool IsFieldValue(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) {
        // Where char is signed, bytes of UTF-8 are negative and would pass for control characters
        // without this cast.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

// Setting bit 0x20 folds ASCII case. It also makes '-' equal to 0x0d and digits equal to other
// control characters, so callers check names and values for those first.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

/// "METHOD TARGET HTTP/1.x", the target without spaces or control characters.
bool IsRequestLine(std::string_view line) {
    const size_t space = line.find(' ');
    // Without a first space, `space + 1` wraps to 0 and this search finds nothing either, so both
    // results can be tested together afterwards.
    const size_t second = line.find(' ', space + 1);
    if (space == std::string_view::npos || second == std::string_view::npos)
        return false;
    const std::string_view target = line.substr(space + 1, second - space - 1);
    // Everything after the second space must be the version: "GET /a b HTTP/1.1" leaves "b
    // HTTP/1.1" here and is refused.
    const std::string_view version = line.substr(second + 1);
    return IsToken(line.substr(0, space)) && !target.empty() &&
           target.find(' ') == std::string_view::npos && IsFieldValue(target) &&
           target.find('\t') == std::string_view::npos &&
           (version == "HTTP/1.1" || version == "HTTP/1.0");
}

}  // namespace

RequestReader::State RequestReader::Feed(std::string_view bytes) {
    started_ = started_ || !bytes.empty();
    buffer_.append(bytes);
    // Complete and Refused are final: later bytes only pile up in the buffer.
    if (state_ != State::NeedMore)
        return state_;
    state_ = Step();
    // What was read goes at once, so a long body of small chunks is not moved again and again.
    buffer_.erase(0, pos_);
    pos_ = 0;
    return state_;
}

// Asking clears the flag whatever the answer. If the body came along with the head, the state is
// already Complete and no go-ahead is due.
bool RequestReader::TakeContinue() {
    const bool asked = expectsContinue_;
    expectsContinue_ = false;
    return asked && state_ == State::NeedMore;
}

std::string RequestReader::TakeRequest() {
    // ReadHead left the framing headers out of `head_`, so this length is the only one, and it is
    // right for a chunked body too.
    return head_ + "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" + body_;
}

std::string RequestReader::TakeLeftover() {
    return buffer_.substr(pos_);
}

RequestReader::State RequestReader::Refuse(Reason reason) {
    refusal_ = reason;
    return State::Refused;
}

// Does not move `pos_`; the caller steps over the line and its CRLF once it accepts it. The view
// points into `buffer_` and is good only until that changes.
bool RequestReader::Line(std::string_view& line) {
    const size_t end = buffer_.find(kLineEnd, pos_);
    if (end == std::string::npos)
        return false;
    line = std::string_view(buffer_).substr(pos_, end - pos_);
    return true;
}

RequestReader::State RequestReader::Step() {
    for (;;) {
        std::string_view line;
        switch (part_) {
            case Part::Head: {
                // An empty line before a request is allowed (some clients end a body with one).
                while (Pending().starts_with(kLineEnd))
                    pos_ += kLineEnd.size();
                const size_t end = buffer_.find("\r\n\r\n", pos_);
                if (end == std::string::npos)
                    return Pending().size() > maxHead_ ? Refuse(Reason::TooLarge) : State::NeedMore;
                // The bound includes the closing blank line: with `maxHead_` 100, an `end` 96
                // bytes past `pos_` is accepted and 97 is refused.
                if (end + 4 - pos_ > maxHead_)
                    return Refuse(Reason::TooLarge);
                // From ReadHead, NeedMore means the head was accepted, so the loop goes on with
                // the part it chose.
                if (const State s = ReadHead(end); s != State::NeedMore)
                    return s;
                break;
            }
            case Part::Body:
            case Part::ChunkData: {
                // A reference, so that the subtraction below lowers the counter of the part being
                // read and the next Feed resumes from there.
                size_t& left = part_ == Part::Body ? bodyLeft_ : chunkLeft_;
                // Never takes more than is owed, which leaves a following request's bytes in the
                // buffer.
                const size_t n = std::min(left, Pending().size());
                body_.append(buffer_, pos_, n);
                pos_ += n;
                left -= n;
                if (left > 0)
                    return State::NeedMore;
                part_ = part_ == Part::Body ? Part::Done : Part::ChunkEnd;
                break;
            }
            case Part::ChunkSize: {
                if (!Line(line))
                    return Pending().size() > kMaxChunkLine ? Refuse(Reason::BadRequest)
                                                            : State::NeedMore;
                // "1a;x=y" gives the digits "1a", a chunk of 26 bytes.
                const std::string_view digits = line.substr(0, line.find(';'));
                size_t size = 0;
                const auto [end, ec] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
                // An overflowing size passes this test, as from_chars still consumes all its
                // digits, and is refused as too large below. "0x10" stops at the 'x' and is
                // refused here.
                if (line.size() > kMaxChunkLine || digits.empty() ||
                    ec == std::errc::invalid_argument || end != digits.data() + digits.size())
                    return Refuse(Reason::BadRequest);
                // The subtraction cannot wrap, since each earlier chunk passed this same test.
                // With `maxBody_` 100 and 90 bytes held, a chunk of 10 fits and 11 does not.
                if (ec == std::errc::result_out_of_range || size > maxBody_ - body_.size())
                    return Refuse(Reason::TooLarge);
                pos_ += line.size() + kLineEnd.size();
                chunkLeft_ = size;
                // The zero chunk has no data and no CRLF of its own; the blank line after it is
                // read as the end of the trailers.
                part_ = size == 0 ? Part::Trailers : Part::ChunkData;
                break;
            }
            case Part::ChunkEnd:
                if (Pending().size() < kLineEnd.size())
                    return State::NeedMore;
                // The data's length is known, so anything but CRLF here means the size was wrong.
                if (!Pending().starts_with(kLineEnd))
                    return Refuse(Reason::BadRequest);
                pos_ += kLineEnd.size();
                part_ = Part::ChunkSize;
                break;
            case Part::Trailers: {
                // Trailers are read as far as their end and dropped: nothing here reads them.
                if (!Line(line))
                    return headBytes_ + Pending().size() > maxHead_ ? Refuse(Reason::TooLarge)
                                                                    : State::NeedMore;
                // Adds to the head's own count, so many short trailers cannot together pass the
                // bound.
                headBytes_ += line.size() + kLineEnd.size();
                if (headBytes_ > maxHead_)
                    return Refuse(Reason::TooLarge);
                const bool last = line.empty();
                pos_ += line.size() + kLineEnd.size();
                if (last)
                    part_ = Part::Done;
                break;
            }
            case Part::Done:
                return State::Complete;
        }
    }
}

// `end` is where the head's closing CRLF CRLF begins. Gives NeedMore when the head is accepted,
// with `part_` set to what follows.
RequestReader::State RequestReader::ReadHead(size_t end) {
    const std::string_view head = std::string_view(buffer_).substr(pos_, end - pos_);
    size_t at = head.find(kLineEnd);
    const std::string_view requestLine = head.substr(0, at);
    if (!IsRequestLine(requestLine))
        return Refuse(Reason::BadRequest);
    head_.assign(requestLine).append(kLineEnd);
    bool chunked = false;
    bool hasLength = false;
    size_t length = 0;
    while (at != std::string_view::npos) {
        const size_t next = head.find(kLineEnd, at + kLineEnd.size());
        // `at` is the CRLF before the field. On the last field `next` is npos, and substr cuts the
        // huge length to what is left.
        const std::string_view field = head.substr(at + kLineEnd.size(), next - at - 2);
        at = next;
        const size_t colon = field.find(':');
        // A name with space before its colon, or a line folded onto the one before, is refused:
        // readers on the way may take them otherwise.
        if (colon == std::string_view::npos || !IsToken(field.substr(0, colon)))
            return Refuse(Reason::BadRequest);
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = Trimmed(field.substr(colon + 1));
        if (!IsFieldValue(value))
            return Refuse(Reason::BadRequest);
        if (SameWord(name, "Content-Length")) {
            const auto [stop, ec] =
                std::from_chars(value.data(), value.data() + value.size(), length);
            // A second Content-Length is refused even if it repeats the first, and so is a list
            // such as "5, 5", where parsing stops at the comma.
            if (hasLength || value.empty() || value.size() > kMaxLengthDigits ||
                ec != std::errc() || stop != value.data() + value.size() || value[0] == '+' ||
                value[0] == '-')
                return Refuse(Reason::BadRequest);
            hasLength = true;
        } else if (SameWord(name, "Transfer-Encoding")) {
            // A list of codings such as "gzip, chunked" is refused, as only the chunk framing is
            // undone here.
            if (chunked || !SameWord(value, "chunked"))
                return Refuse(Reason::BadRequest);
            chunked = true;
        } else if (SameWord(name, "Expect")) {
            if (!SameWord(value, "100-continue"))
                return Refuse(Reason::BadRequest);
            expectsContinue_ = true;
        } else if (SameWord(name, "Content-Encoding")) {
            // A packed body would unpack past every limit here.
            if (!SameWord(value, "identity"))
                return Refuse(Reason::BadRequest);
        } else {
            head_.append(field).append(kLineEnd);
        }
    }
    // Both framings at once is how one request is smuggled inside another.
    if ((chunked && hasLength) || (chunked && requestLine.ends_with("HTTP/1.0")))
        return Refuse(Reason::BadRequest);
    // Refuses on the declared length, before any of the body is stored.
    if (length > maxBody_)
        return Refuse(Reason::TooLarge);
    // Must come before `pos_` moves, as it measures from the head's start.
    headBytes_ = end + 4 - pos_;
    pos_ = end + 4;
    bodyLeft_ = length;
    part_ = chunked ? Part::ChunkSize : length > 0 ? Part::Body : Part::Done;
    // With no body to come, there is nothing to tell the client to go on with.
    expectsContinue_ = expectsContinue_ && part_ != Part::Done;
    return State::NeedMore;
}

}  // namespace orbit::server
