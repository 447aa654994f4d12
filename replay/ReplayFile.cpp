/*
 * Turns a recorded run into the bytes of a replay file and back, and refuses bytes that do not fit
 * the format. Encoding lays header fields, settings, saved game, compressed frame records and
 * state hashes one after another and closes with a checksum; parsing takes them in the same order,
 * so the two must change together. Inside the compressed block lies a second stream of tagged
 * records, written by the frame writer and read by the frame reader through the same byte helpers.
 * Loading and saving add the file handling; the strict check encodes a parsed replay again and
 * compares bytes.
 */
#include "replay/ReplayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "meta/DailyChallenge.h"
#include "platform/loop/FileReplace.h"

namespace orbit {

namespace {

// An array of eight characters with no terminating zero, so `sizeof kMagic` is exactly what the
// file starts with.
constexpr char kMagic[8] = {'O', 'R', 'B', 'I', 'T', 'R', 'P', 'L'};
// Longest string the reader accepts; a larger length prefix fails it before the bytes are taken.
constexpr size_t kMaxString = 4096;
// Upper limit on the unpacked frame records, checked on the declared size before anything is
// unpacked.
constexpr size_t kMaxFrameBytes = 256u << 20;
// Frame records a frame may take on average over a run: a bot run takes about 13 bytes.
constexpr size_t kMaxBytesPerFrame = 1024;
// Deflate cannot unpack to more than this many times its size (258 bytes from 2 bits at best).
constexpr size_t kMaxInflation = 1032;
// A whole file: its frame records packed (a ten-minute run packs into some kilobytes).
constexpr size_t kMaxReplayBytes = 64u << 20;

// Frame stream bytes: 0..6 input events, 7 a clock reading, then the two frame starts.
constexpr uint8_t kClock = 7;
// A frame has no stored length: it runs until the next of these two tags or the end of the stream,
// so neither value may be reused for a record inside a frame.
constexpr uint8_t kFrameSameTime = 0x10;
constexpr uint8_t kFrameNewTime = 0x11;
// A coordinate that is a whole number of 1/1024 fits two bytes; anything else takes this marker
// and four more.
constexpr int16_t kRawFloat = INT16_MIN;

// Appends to a vector it only refers to, so several short-lived writers can continue the same
// stream.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    // Grown, then copied into: GCC 12 at -O3 wrongly sees an insert of the magic overflow.
    void Bytes(const void* p, size_t n) {
        const size_t at = out_.size();
        out_.resize(at + n);
        std::memcpy(out_.data() + at, p, n);
    }
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) { Little(v, 2); }
    void U32(uint32_t v) { Little(v, 4); }
    void U64(uint64_t v) { Little(v, 8); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
    // A two-byte length, then the characters without a terminator.
    void Str(const std::string& s) {
        U16(static_cast<uint16_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    // Multiplying by 1024 only shifts the exponent, so the short form loses no fraction: 0.5
    // becomes 512 and takes two bytes, while 0.1 becomes about 102.4 and takes the marker and four
    // bytes, six in all.
    void Coordinate(float v) {
        const float scaled = v * 1024.0f;
        // The range is tested before the cast, which would be undefined for a value outside
        // int16_t. It stops at -32767 because -32768 is the marker, and a NaN fails the comparison
        // and goes out raw.
        if (scaled >= -32767.0f && scaled <= 32767.0f &&
            static_cast<float>(static_cast<int16_t>(scaled)) == scaled) {
            U16(static_cast<uint16_t>(static_cast<int16_t>(scaled)));
        } else {
            U16(static_cast<uint16_t>(kRawFloat));
            F32(v);
        }
    }

private:
    // Lowest byte first whatever the host's order: 0x1234 in two bytes is written 0x34, 0x12.
    void Little(uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

/// Bounds-checked reads; the first overrun sets `failed` and every later read gives zeros.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool failed = false;
    size_t Pos() const { return pos_; }
    size_t Left() const { return size_ - pos_; }
    // The one place where the position moves. The test subtracts instead of adding `n` to `pos_`:
    // as `pos_` never passes `size_`, the difference cannot wrap, whereas the sum could for a huge
    // `n`. A failed take leaves the position where it was.
    const uint8_t* Take(size_t n) {
        if (failed || n > size_ - pos_) {
            failed = true;
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    // A null `p` skips the loop, which is how a read after a failure comes to give zero.
    uint64_t Little(int n) {
        const uint8_t* p = Take(static_cast<size_t>(n));
        uint64_t v = 0;
        for (int i = 0; p && i < n; ++i)
            v |= static_cast<uint64_t>(p[i]) << (8 * i);
        return v;
    }
    uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t U64() { return Little(8); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }
    std::string Str() {
        const uint16_t n = U16();
        if (n > kMaxString) {
            failed = true;
            return {};
        }
        const uint8_t* p = Take(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
    // The marker says that the value's own four bytes follow; otherwise the two bytes are 1/1024
    // steps, so 512 gives 0.5.
    float Coordinate() {
        const auto q = static_cast<int16_t>(U16());
        return q == kRawFloat ? F32() : static_cast<float>(q) / 1024.0f;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

/// Unpacks exactly `size` bytes, growing `out` as they come: memory follows what the stream
/// really holds, never more than twice it.
bool Inflate(const uint8_t* packed, size_t packedSize, size_t size, std::vector<uint8_t>& out) {
    // Zeroed fields make zlib use its own allocator and start with no input.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(packed);
    z.avail_in = static_cast<uInt>(packedSize);
    // First guess: four times the packed size, at least 64 KiB, but not above the declared size.
    // For 1,000 packed bytes declaring 200,000 the buffer is 65,536, then 131,072, then 200,000.
    out.resize(std::min(size, std::max<size_t>(64u << 10, 4 * packedSize)));
    int status = Z_OK;
    uint8_t spare = 0;  // past the declared size: a byte there is one too many
    while (status == Z_OK && z.total_out <= size) {
        if (z.total_out == out.size() && out.size() < size)
            out.resize(std::min(size, 2 * out.size()));
        // With the buffer at its full declared size the stream may still have its end and check
        // value to deliver, so it is given one spare byte of room. If it writes there, `total_out`
        // passes `size`, the loop stops and the result is refused.
        const bool full = z.total_out == out.size();
        z.next_out = full ? &spare : out.data() + z.total_out;
        z.avail_out = full ? 1 : static_cast<uInt>(out.size() - z.total_out);
        status = inflate(&z, Z_NO_FLUSH);
    }
    // All three must hold: the stream reached its own end, gave exactly the declared size, and
    // used up every packed byte, so nothing can hide behind it.
    const bool whole = status == Z_STREAM_END && z.total_out == size && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

}  // namespace

// The first entry of that name wins if there are several.
std::string Replay::Setting(const std::string& name, const std::string& fallback) const {
    for (const auto& [key, value] : settings)
        if (key == name)
            return value;
    return fallback;
}

// Sixty frames of one frame time take 5 + 59 = 64 bytes. `lastFrameTime_` starts at -1, so a first
// frame with a positive time is written in full, and the reader relies on that.
void FrameWriter::BeginFrame(float frameTime) {
    Writer w(out_);
    if (frameTime == lastFrameTime_) {
        w.U8(kFrameSameTime);
        return;
    }
    w.U8(kFrameNewTime);
    w.F32(frameTime);
    lastFrameTime_ = frameTime;
}

// The enum's number is itself the record's tag, so renumbering `InputEvent::Type` changes the file
// format. `ReadInput` must take the same fields in the same order.
void FrameWriter::Input(const InputEvent& e) {
    Writer w(out_);
    w.U8(static_cast<uint8_t>(e.type));
    switch (e.type) {
        case InputEvent::Type::BeginFrame:
            break;
        case InputEvent::Type::Touch:
            w.U8(static_cast<uint8_t>(e.index));
            w.U8(static_cast<uint8_t>(e.phase));
            w.Coordinate(e.value.x);
            w.Coordinate(e.value.y);
            break;
        case InputEvent::Type::Key:
        case InputEvent::Type::Button:
            // The index sits in the low seven bits and the held flag in the top one: index 5 held
            // is 0x85, released 0x05.
            w.U8(static_cast<uint8_t>(e.index | (e.held ? 0x80 : 0)));
            break;
        case InputEvent::Type::Stick:
        case InputEvent::Type::Triggers:
            w.Coordinate(e.value.x);
            w.Coordinate(e.value.y);
            break;
        case InputEvent::Type::Acceleration:
            w.Coordinate(e.value.x);
            w.Coordinate(e.value.y);
            w.Coordinate(e.value.z);
            break;
        case InputEvent::Type::Away:
            // Bit 0 is `held`, bit 1 tells whether the phase is `Began`; other phases are not told
            // apart and read back as `Stationary`.
            w.U8(static_cast<uint8_t>((e.held ? 1 : 0) | (e.phase == TouchPhase::Began ? 2 : 0)));
            break;
    }
}

// All eight bytes are kept, so the replay gets back the very same reading.
void FrameWriter::ClockRead(double unixSeconds) {
    Writer w(out_);
    w.U8(kClock);
    w.F64(unixSeconds);
}

namespace {

/// One input record of `type` from `r`, which fails on a value the game never writes.
void ReadInput(Reader& r, uint8_t type, InputEvent& e) {
    // The cast comes before the check; a number that is no known type lands in `default` and fails
    // the reader.
    e.type = static_cast<InputEvent::Type>(type);
    switch (e.type) {
        case InputEvent::Type::BeginFrame:
            break;
        case InputEvent::Type::Touch: {
            e.index = r.U8();
            const uint8_t phase = r.U8();
            if (phase > static_cast<uint8_t>(TouchPhase::Canceled))
                r.failed = true;
            // The cast happens even for a refused phase, which does no harm: both callers look at
            // `failed` or read records that have already passed.
            e.phase = static_cast<TouchPhase>(phase);
            e.value.x = r.Coordinate();
            e.value.y = r.Coordinate();
            break;
        }
        case InputEvent::Type::Key:
        case InputEvent::Type::Button: {
            const uint8_t b = r.U8();
            e.index = b & 0x7f;
            e.held = (b & 0x80) != 0;
            const int count = e.type == InputEvent::Type::Key
                                  ? static_cast<int>(Key::Count)
                                  : static_cast<int>(GamepadButton::Count);
            // Seven bits can hold up to 127, so the index is also held against the number of keys
            // or buttons.
            if (e.index >= count)
                r.failed = true;
            break;
        }
        case InputEvent::Type::Stick:
        case InputEvent::Type::Triggers:
            e.value.x = r.Coordinate();
            e.value.y = r.Coordinate();
            break;
        case InputEvent::Type::Acceleration:
            e.value.x = r.Coordinate();
            e.value.y = r.Coordinate();
            e.value.z = r.Coordinate();
            break;
        case InputEvent::Type::Away: {
            const uint8_t b = r.U8();
            // Only the two low bits are written, so a larger value cannot come from `FrameWriter`.
            if (b > 3)
                r.failed = true;
            e.held = (b & 1) != 0;
            e.phase = (b & 2) ? TouchPhase::Began : TouchPhase::Stationary;
            break;
        }
        default:
            r.failed = true;
            break;
    }
}

}  // namespace

// Ask `AtEnd` first: with nothing left the read of the start tag overruns, and that is reported
// like damage.
bool FrameReader::Next(ReplayFrame& frame, std::string& error) {
    frame.inputs.clear();
    frame.clockReads.clear();
    Reader r(in_.data(), in_.size());
    // The reader is made anew on each call and skips to where the last frame ended; only `pos_`
    // and `frameTime_` carry over between calls.
    r.Take(pos_);
    const uint8_t start = r.U8();
    if (start == kFrameNewTime)
        frameTime_ = r.F32();
    else if (start != kFrameSameTime)
        r.failed = true;
    // Written as a negated range so that a NaN is refused too. It also catches a stream whose
    // first frame claims to repeat a time, since `frameTime_` is still 0 then.
    if (!(frameTime_ > 0.0f && frameTime_ <= 1.0f))
        r.failed = true;
    frame.frameTime = frameTime_;
    while (!r.failed && r.Left() > 0) {
        // Kept from before the tag is read, so that a frame start found here is left for the next
        // call.
        const size_t at = r.Pos();
        const uint8_t type = r.U8();
        if (type == kFrameSameTime || type == kFrameNewTime) {
            pos_ = at;
            return true;
        }
        if (type == kClock) {
            // Clock readings and inputs go to separate lists, each in its own order; how the two
            // were interleaved is not kept in `ReplayFrame`.
            frame.clockReads.push_back(r.F64());
            continue;
        }
        InputEvent e;
        ReadInput(r, type, e);
        if (!r.failed)
            frame.inputs.push_back(e);
    }
    if (r.failed) {
        // Names the byte where the bad frame starts, hence before `pos_` moves to the end. That
        // move makes `AtEnd` true, so a loop over the frames stops.
        error = "damaged frame records at byte " + std::to_string(pos_);
        pos_ = in_.size();
        return false;
    }
    // The last frame has no start tag after it; running out of bytes ends it.
    pos_ = in_.size();
    return true;
}

std::string BuildId() {
#ifdef __EMSCRIPTEN__
    // Joined by literal concatenation, so the macro must expand to a string literal.
    return ORBIT_BUILD_ID ".web";
#else
    return ORBIT_BUILD_ID;
#endif
}

bool EncodeReplay(const Replay& replay, std::vector<uint8_t>& bytes, std::string& error) {
    // Replaces whatever `bytes` held, which the checksum below depends on, as it covers the vector
    // from its first byte.
    bytes.assign(std::begin(kMagic), std::end(kMagic));
    Writer w(bytes);
    w.U32(replay.formatVersion);
    w.Str(replay.build);
    w.U32(replay.simulation);
    w.U64(replay.seed);
    w.Str(replay.scene);
    w.U32(static_cast<uint32_t>(replay.settings.size()));
    for (const auto& [key, value] : replay.settings) {
        w.Str(key);
        w.Str(value);
    }
    w.U32(static_cast<uint32_t>(replay.store.size()));
    for (const StoredEntry& e : replay.store) {
        w.Str(e.key);
        w.U8(e.isFloat ? 1 : 0);
        // Either kind of value fills the same 32 bits; the byte before tells the parser how to
        // take them.
        w.U32(e.isFloat ? std::bit_cast<uint32_t>(e.floatValue)
                        : static_cast<uint32_t>(e.intValue));
    }
    w.U32(replay.frameCount);
    // Starts as the worst-case size for the buffer; `compress2` then sets it to the size really
    // used, and only that many bytes are written below.
    uLongf packedSize = compressBound(replay.frames.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, replay.frames.data(), replay.frames.size(), 9) !=
        Z_OK) {
        error = "replay: cannot compress the frame records";
        return false;
    }
    w.U32(static_cast<uint32_t>(replay.frames.size()));
    w.U32(static_cast<uint32_t>(packedSize));
    w.Bytes(packed.data(), packedSize);
    w.U32(static_cast<uint32_t>(replay.hashes.size()));
    for (const Replay::Hash& h : replay.hashes) {
        w.U32(h.frame);
        w.U64(h.value);
    }
    w.U64(replay.finalHash);
    // Computed before `U32` appends it, so it covers everything except itself.
    w.U32(static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()))));
    return true;
}

bool SaveReplay(const Replay& replay, const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    // The whole file is built in memory first, so a failed encoding leaves the file at `path`
    // untouched.
    if (!EncodeReplay(replay, bytes, error))
        return false;
    if (!ReplaceFile(path,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     error)) {
        error = "replay: " + error;
        return false;
    }
    return true;
}

std::optional<Replay> ParseReplay(const uint8_t* data, size_t size, std::string& error) {
    Reader r(data, size);
    const uint8_t* magic = r.Take(sizeof kMagic);
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        error = "not a replay of this game (it does not start with \"ORBITRPL\")";
        return std::nullopt;
    }
    Replay replay;
    replay.formatVersion = r.U32();
    // Tested before the other fields, whose layout depends on the version. A file cut off inside
    // the version is left to the truncation check below instead of being called version 0.
    if (!r.failed && replay.formatVersion != Replay::kFormatVersion) {
        error = "recorded in replay format version " + std::to_string(replay.formatVersion) +
                "; this build reads version " + std::to_string(Replay::kFormatVersion);
        return std::nullopt;
    }
    // `build` and `simulation` are taken as they stand; neither is compared with this build here.
    replay.build = r.Str();
    replay.simulation = r.U32();
    replay.seed = r.U64();
    replay.scene = r.Str();
    const uint32_t settings = r.U32();
    // The declared count reserves no memory: a count of four billion with ten bytes left ends at
    // the first read that overruns.
    for (uint32_t i = 0; i < settings && !r.failed; ++i) {
        std::string key = r.Str();
        std::string value = r.Str();
        replay.settings.emplace_back(std::move(key), std::move(value));
    }
    const uint32_t entries = r.U32();
    for (uint32_t i = 0; i < entries && !r.failed; ++i) {
        StoredEntry e;
        e.key = r.Str();
        e.isFloat = r.U8() != 0;
        const uint32_t bits = r.U32();
        if (e.isFloat)
            e.floatValue = std::bit_cast<float>(bits);
        else
            e.intValue = static_cast<int32_t>(bits);
        replay.store.push_back(std::move(e));
    }
    replay.frameCount = r.U32();
    const uint32_t rawSize = r.U32();
    const uint32_t packedSize = r.U32();
    const uint8_t* packed = r.Take(packedSize);
    // One test covers all the reads since the version, because a failure sticks. The entries and
    // sizes gathered so far may be zeros until it has passed.
    if (r.failed) {
        error = "truncated or damaged (it ends inside its own records)";
        return std::nullopt;
    }
    // The declared size is believed only as far as the frames and the packed bytes can hold it,
    // so a few hundred bytes cannot ask for a quarter of a gigabyte.
    if (rawSize < replay.frameCount || rawSize > kMaxFrameBytes ||
        rawSize > size_t{replay.frameCount} * kMaxBytesPerFrame ||
        rawSize > size_t{packedSize} * kMaxInflation) {
        // Each frame takes at least its start byte, so there cannot be more frames than bytes. For
        // 600 frames in 100 packed bytes the records may be 600 to 103,200 bytes long: 100 × 1032
        // is the tighter limit, below 600 × 1024.
        error = "damaged: " + std::to_string(replay.frameCount) + " frames in " +
                std::to_string(packedSize) + " packed bytes cannot hold the " +
                std::to_string(rawSize) + " bytes of frame records it declares";
        return std::nullopt;
    }
    if (!Inflate(packed, packedSize, rawSize, replay.frames)) {
        error = "damaged: its frame records do not unpack";
        return std::nullopt;
    }
    const uint32_t hashes = r.U32();
    // A hash takes 4 + 8 bytes, so a count that the remaining bytes cannot hold fails before the
    // loop.
    if (hashes > r.Left() / 12)
        r.failed = true;
    for (uint32_t i = 0; i < hashes && !r.failed; ++i) {
        Replay::Hash h;
        h.frame = r.U32();
        h.value = r.U64();
        replay.hashes.push_back(h);
    }
    replay.finalHash = r.U64();
    // Marks the end of what the checksum covers, so it must be taken before the checksum is read.
    const size_t checked = r.Pos();
    const uint32_t checksum = r.U32();
    if (r.failed) {
        error = "truncated or damaged (it ends inside its own records)";
        return std::nullopt;
    }
    if (r.Left() != 0) {
        error = "damaged (" + std::to_string(r.Left()) + " bytes after its end)";
        return std::nullopt;
    }
    // Every frame record must read, so that a replay never stops half-way on bad bytes.
    FrameReader frames(replay.frames);
    ReplayFrame frame;
    uint32_t count = 0;
    while (!frames.AtEnd()) {
        if (!frames.Next(frame, error)) {
            error = "damaged: " + error;
            return std::nullopt;
        }
        ++count;
    }
    if (count != replay.frameCount) {
        error = "damaged: it holds " + std::to_string(count) + " frames, its header says " +
                std::to_string(replay.frameCount);
        return std::nullopt;
    }
    // Compared last, so that damage found by the earlier checks is reported with its more precise
    // reason.
    if (static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(checked))) != checksum) {
        error = "damaged (its checksum does not match)";
        return std::nullopt;
    }
    return replay;
}

namespace {

/// The frame records of `in` (which read) written anew by `FrameWriter`, record by record in their
/// order: a record the writer would have written otherwise comes out different.
std::vector<uint8_t> Rewritten(const std::vector<uint8_t>& in) {
    // Works on the raw records and not through `FrameReader`, which would lose the order between
    // inputs and clock readings. A full frame time that repeats the last one shrinks from five
    // bytes to one here, and so shows up as a difference.
    std::vector<uint8_t> out;
    FrameWriter w(out);
    Reader r(in.data(), in.size());
    float frameTime = 0.0f;
    while (!r.failed && r.Left() > 0) {
        const uint8_t type = r.U8();
        if (type == kFrameNewTime)
            frameTime = r.F32();
        if (type == kFrameNewTime || type == kFrameSameTime) {
            w.BeginFrame(frameTime);
            continue;
        }
        if (type == kClock) {
            w.ClockRead(r.F64());
            continue;
        }
        InputEvent e;
        ReadInput(r, type, e);
        w.Input(e);
    }
    return out;
}

/// The settings a session records, in its order: how the videos answered, then a daily run's day
/// and planet.
bool SettingsAsRecorded(const Replay& replay) {
    // Either "ads" alone or all three in this order; a day without its planet is refused.
    const auto& s = replay.settings;
    if (s.empty() || s[0].first != "ads")
        return false;
    if (s.size() == 1)
        return true;
    return s.size() == 3 && s[1].first == kDailySetting && s[2].first == kDailyPlanetSetting;
}

}  // namespace

std::string NotAsWritten(const Replay& replay, const uint8_t* data, size_t size) {
    if (!SettingsAsRecorded(replay))
        return "its settings are not the ones a session records";
    // Strictly ascending, so a key that occurs twice is refused as well.
    for (size_t i = 1; i < replay.store.size(); ++i)
        if (!(replay.store[i - 1].key < replay.store[i].key))
            return "its saved game's keys are not in order";
    // Whole intervals only: 150 frames must have 150 / 60 = 2 hashes, at frames 60 and 120.
    if (replay.hashes.size() != replay.frameCount / Replay::kHashInterval)
        return "it does not keep a state hash every " + std::to_string(Replay::kHashInterval) +
               " frames";
    for (size_t i = 0; i < replay.hashes.size(); ++i)
        if (replay.hashes[i].frame != (i + 1) * Replay::kHashInterval)
            return "its state hashes are not at every " + std::to_string(Replay::kHashInterval) +
                   " frames";
    // Only the frame records are made anew; the other fields are encoded as parsed. As the packed
    // bytes are compared too, the compression level in `EncodeReplay` is part of the written form.
    Replay rewritten = replay;
    rewritten.frames = Rewritten(replay.frames);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeReplay(rewritten, bytes, error))
        return error;
    // The sizes are compared first, so `memcmp` stays inside both buffers.
    if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0)
        return "its bytes are not the ones the game writes for it";
    return "";
}

std::optional<Replay> LoadReplay(const std::string& path, std::string& error) {
    const std::string refused = "replay: \"" + path + "\" is refused: ";
    // Without blocking, so a FIFO cannot hold the game; only a regular file is read, and only
    // as far as a replay can be long (a device would give bytes without end).
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "replay: cannot open \"" + path + "\": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file checked is the file read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = refused + (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    ssize_t got = 0;
    // Stops once the limit is passed, so at most one 64 KiB chunk beyond it is held; the size test
    // below then tells too long from just fitting.
    while (bytes.size() <= kMaxReplayBytes && (got = read(fd, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // Saved at once because `close` may change `errno`. It means something only when `got` is
    // negative.
    const int readError = errno;
    close(fd);
    if (got < 0) {
        error = "replay: cannot read \"" + path + "\": " + std::strerror(readError);
        return std::nullopt;
    }
    if (bytes.size() > kMaxReplayBytes) {
        error = refused + "it is larger than a replay can be (" +
                std::to_string(kMaxReplayBytes >> 20) + " MiB)";
        return std::nullopt;
    }
    std::string why;
    auto replay = ParseReplay(bytes.data(), bytes.size(), why);
    if (!replay)
        error = refused + why;
    return replay;
}

}  // namespace orbit
