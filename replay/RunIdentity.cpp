/*
 * Computes two kinds of fingerprint from a replay: one digest for the whole run, and a sorted set
 * of hashes for stretches of its input. Both walk the frames through one helper that drops events
 * which leave the held input as it was, so recordings that differ only in such repeats come out
 * alike. The filter carries its state from frame to frame, so the frames must be visited from the
 * first one in order.
 */
#include "replay/RunIdentity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <set>

#include "platform/input/Key.h"
#include "platform/net/Sha256.h"

namespace orbit {

namespace {

/// Appends values to a byte string, each in a fixed width.
class Bytes {
public:
    void Add(const void* p, size_t n) { text_.append(static_cast<const char*>(p), n); }
    void Add(uint64_t v) { Add(&v, sizeof v); }
    // The length goes first so that neighbours cannot run together: "ab", "c" and "a", "bc" give
    // different bytes.
    void Add(const std::string& s) {
        Add(static_cast<uint64_t>(s.size()));
        text_ += s;
    }
    void Add(float v) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        Add(&bits, sizeof bits);
    }
    const std::string& Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    std::string text_;
};

/// Follows what the game's input holds through a run's events, to tell the events that change
/// it from those that do not.
class InputState {
public:
    /// Whether `e` changes what the game reads; it is taken into the state either way.
    bool Changes(const InputEvent& e) {
        switch (e.type) {
            case InputEvent::Type::BeginFrame:
            // These have no held value to compare with, so they always count.
            case InputEvent::Type::Away:
                return true;
            case InputEvent::Type::Key:
            case InputEvent::Type::Button: {
                auto& held = e.type == InputEvent::Type::Key ? keys_ : buttons_;
                // The remainder keeps the index inside the array's 128 places.
                const auto index = static_cast<size_t>(e.index) % held.size();
                const bool changes = held[index] != e.held;
                held[index] = e.held;
                return changes;
            }
            case InputEvent::Type::Stick:
            case InputEvent::Type::Triggers:
            case InputEvent::Type::Acceleration: {
                Vec3& last = e.type == InputEvent::Type::Stick      ? stick_
                             : e.type == InputEvent::Type::Triggers ? triggers_
                                                                    : acceleration_;
                // Compares bits and not numbers: 0.0 and -0.0 count as a change, while a NaN
                // repeated with the same bits does not.
                const bool changes = std::bit_cast<std::array<uint32_t, 3>>(last) !=
                                     std::bit_cast<std::array<uint32_t, 3>>(e.value);
                last = e.value;
                return changes;
            }
            case InputEvent::Type::Touch:
                // A touch counts from its `Began` to its `Ended` or `Canceled`. Events for an
                // index that is not down are dropped, such as a second `Ended`.
                if (e.phase == TouchPhase::Began) {
                    touches_.insert(e.index);
                    return true;
                }
                if (!touches_.contains(e.index))
                    return false;
                if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled)
                    touches_.erase(e.index);
                return true;
        }
        return true;
    }

private:
    std::array<bool, 128> keys_{};
    std::array<bool, 128> buttons_{};
    Vec3 stick_{0.0f};
    Vec3 triggers_{0.0f};
    Vec3 acceleration_{0.0f};
    std::set<int> touches_;
};

// Writes all the fields whatever the type, so each event takes 4 × 8 + 3 × 4 = 44 bytes and a list
// of them needs only its count.
void AddEvent(Bytes& out, const InputEvent& e) {
    out.Add(static_cast<uint64_t>(e.type));
    out.Add(static_cast<uint64_t>(e.index));
    out.Add(static_cast<uint64_t>(e.phase));
    out.Add(static_cast<uint64_t>(e.held));
    out.Add(e.value.x);
    out.Add(e.value.y);
    out.Add(e.value.z);
}

/// Walks a run's frames, giving each frame's events that change the input.
template <typename Visit>
void EachFrame(const Replay& replay, Visit visit) {
    FrameReader reader(replay.frames);
    ReplayFrame frame;
    InputState state;
    std::vector<InputEvent> changes;
    std::string error;
    // Damage ends the walk without a report, so the replay should be one that `ParseReplay` has
    // accepted.
    for (uint32_t index = 0; !reader.AtEnd() && reader.Next(frame, error); ++index) {
        changes.clear();
        for (const InputEvent& e : frame.inputs)
            if (state.Changes(e))
                changes.push_back(e);
        // Called for frames without changes too. `frame` and `changes` are reused for the next
        // frame, so a visitor must copy what it keeps.
        visit(index, frame, changes);
    }
}

// FNV-1a: xor, then multiply. Passing an earlier result as `hash` continues it, so a chain depends
// on the order of its parts.
uint64_t Fnv(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ull) {
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t Fnv(uint64_t value, uint64_t hash) {
    return Fnv(std::string_view(reinterpret_cast<const char*>(&value), sizeof value), hash);
}

}  // namespace

// Covers what the run started from and what it read, with a count before each list. The build, the
// simulation version and the state hashes are left out, so they do not affect the identity.
std::string RunIdentity(const Replay& replay) {
    Bytes b;
    b.Add(replay.seed);
    b.Add(replay.scene);
    b.Add(static_cast<uint64_t>(replay.settings.size()));
    for (const auto& [name, value] : replay.settings) {
        b.Add(name);
        b.Add(value);
    }
    b.Add(static_cast<uint64_t>(replay.store.size()));
    for (const StoredEntry& e : replay.store) {
        b.Add(e.key);
        b.Add(static_cast<uint64_t>(e.isFloat));
        // An integer goes through `uint32_t` so its sign does not spread: -1 gives
        // 0x00000000FFFFFFFF. The flag added before keeps it apart from a float with the same
        // bits.
        b.Add(e.isFloat ? std::bit_cast<uint32_t>(e.floatValue)
                        : static_cast<uint64_t>(static_cast<uint32_t>(e.intValue)));
    }
    b.Add(static_cast<uint64_t>(replay.frameCount));
    EachFrame(replay,
              [&b](uint32_t, const ReplayFrame& frame, const std::vector<InputEvent>& changes) {
                  b.Add(frame.frameTime);
                  b.Add(static_cast<uint64_t>(frame.clockReads.size()));
                  for (const double read : frame.clockReads)
                      b.Add(std::bit_cast<uint64_t>(read));
                  b.Add(static_cast<uint64_t>(changes.size()));
                  for (const InputEvent& e : changes)
                      AddEvent(b, e);
              });
    return Hex(Sha256(b.Text()));
}

std::vector<uint64_t> InputMarks(const Replay& replay) {
    struct Change {
        uint32_t frame;
        uint64_t hash;
    };
    std::vector<Change> changes;
    Bytes b;
    EachFrame(replay,
              [&](uint32_t index, const ReplayFrame&, const std::vector<InputEvent>& events) {
                  b.Clear();
                  // `BeginFrame` events are skipped, so a frame holding nothing else is not a
                  // change.
                  for (const InputEvent& e : events)
                      if (e.type != InputEvent::Type::BeginFrame)
                          AddEvent(b, e);
                  if (!b.Text().empty())
                      changes.push_back({index, Fnv(b.Text())});
              });
    std::vector<uint64_t> marks;
    for (size_t i = 0; i < changes.size(); ++i) {
        const uint32_t from = changes[i].frame;
        // The stretch from this change must end before the run does. Later changes start later
        // still, so the first that does not fit ends the loop.
        if (replay.frameCount <= from + kCopiedFrames)
            break;
        uint64_t mark = Fnv("");
        // Takes in each changed frame up to and including `from + kCopiedFrames`. The frame number
        // is hashed with its events, so the same input one frame later gives another mark.
        for (size_t j = i; j < changes.size() && changes[j].frame <= from + kCopiedFrames; ++j)
            mark = Fnv(changes[j].hash, Fnv(changes[j].frame, mark));
        marks.push_back(mark);
    }
    // Sorting puts equal marks side by side, which `unique` needs to remove them.
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    return marks;
}

}  // namespace orbit
