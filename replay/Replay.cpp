/*
 * Records a run and plays it back, comparing state hashes along the way. The recorder wraps the
 * world's clock and observes its input, writing both into the current frame's record; the player
 * restores the saved game, swaps in a clock that repeats the recorded readings and feeds the input
 * back. Both sides hash the world through StateHash, so a change to what it covers, or in which
 * order, makes older recordings mismatch.
 */
#include "replay/Replay.h"

#include <bit>
#include <cassert>
#include <cstdio>

#include "core/Planet.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"

namespace orbit {

namespace {

// 64-bit FNV-1a: each byte is XORed in before the multiply, so the order of the data matters.
class Fnv {
public:
    void Add(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) {
            hash_ ^= b[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    void Add(float v) {
        // Hashes the exact bits, with no tolerance: even 0.0 and -0.0 give different hashes.
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        Add(&bits, sizeof bits);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::string HashHex(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

uint64_t StateHash(World& world) {
    Fnv h;
    for (const auto& o : world.Objects()) {
        if (o->IsDestroyed() || !o->GetComponent<RigidBody>())
            continue;
        const Vec3 p = o->GetTransform().Position();
        const Quat q = o->GetTransform().Rotation();
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w})
            h.Add(v);
    }
    h.Add(Planet::Score(world));
    for (const StoredEntry& e : world.Store().Entries()) {
        h.Add(e.key.data(), e.key.size());
        // Integers go in as their raw bits, not converted: 1 is hashed as 0x00000001, where 1.0f
        // is 0x3f800000.
        h.Add(e.isFloat ? e.floatValue : std::bit_cast<float>(e.intValue));
    }
    return h.Value();
}

// ---------------------------------------------------------------------------------------------
// Recording

/// The wall clock as the game reads it (the world's own clock), each reading written into the
/// current frame.
class ReplayRecorder::RecordingClock final : public Clock {
public:
    RecordingClock(FrameWriter& writer, std::unique_ptr<Clock> inner)
        : writer_(writer), inner_(std::move(inner)) {}
    double UnixSeconds() const override {
        const double now = inner_->UnixSeconds();
        writer_.ClockRead(now);
        return now;
    }
    std::unique_ptr<Clock> TakeInner() { return std::move(inner_); }

private:
    FrameWriter& writer_;
    std::unique_ptr<Clock> inner_;
};

ReplayRecorder::ReplayRecorder(World& world, uint64_t seed, std::string scene,
                               std::vector<std::pair<std::string, std::string>> settings)
    : world_(world), writer_(replay_.frames) {
    replay_.build = BuildId();
    replay_.seed = seed;
    replay_.scene = std::move(scene);
    replay_.settings = std::move(settings);
    replay_.store = world.Store().Entries();
    // SetClock(nullptr) hands over the clock the world had, which the recording one then wraps and
    // owns until Stop.
    auto clock = std::make_unique<RecordingClock>(writer_, world.SetClock(nullptr));
    clock_ = clock.get();
    world.SetClock(std::move(clock));
    world.System<Input>().SetObserver(this);
}

ReplayRecorder::~ReplayRecorder() {
    Stop();
}

void ReplayRecorder::Stop() {
    // A null clock_ marks recording as stopped, so the destructor may call this again after
    // Finish.
    if (!clock_)
        return;
    world_.System<Input>().SetObserver(nullptr);
    // The inner clock is taken out before SetClock runs, since replacing the recording clock gives
    // up its ownership; clock_ must not be used afterwards.
    world_.SetClock(clock_->TakeInner());
    clock_ = nullptr;
}

void ReplayRecorder::BeginFrame(float frameTime) {
    writer_.BeginFrame(frameTime);
}

void ReplayRecorder::EndFrame() {
    ++replay_.frameCount;
    if (replay_.frameCount % Replay::kHashInterval == 0)
        replay_.hashes.push_back({replay_.frameCount, StateHash(world_)});
}

const Replay& ReplayRecorder::Finish() {
    if (finished_)
        return replay_;
    finished_ = true;
    Stop();
    replay_.finalHash = StateHash(world_);
    return replay_;
}

void ReplayRecorder::OnInput(const InputEvent& event) {
    writer_.Input(event);
}

void ReplayRecorder::NoteAway(bool away, bool justLeft) {
    InputEvent e;
    e.type = InputEvent::Type::Away;
    e.held = away;
    // The away state travels in the fields of an ordinary input event: held for being away, Began
    // for having just left. FeedInput reads them back the same way.
    e.phase = justLeft ? TouchPhase::Began : TouchPhase::Stationary;
    writer_.Input(e);
}

// ---------------------------------------------------------------------------------------------
// Playing back

/// The recorded readings of the wall clock, in order; past the last one the last again.
class ReplayPlayer::ReplayClock final : public Clock {
public:
    explicit ReplayClock(ReplayPlayer& player) : player_(player) {}
    double UnixSeconds() const override {
        const auto& reads = player_.frame_.clockReads;
        // Once the frame's readings run out, last_ repeats, even one from an earlier frame; it is
        // 0 before the first reading.
        if (player_.clockRead_ < reads.size())
            last_ = reads[player_.clockRead_++];
        return last_;
    }

private:
    ReplayPlayer& player_;
    mutable double last_ = 0.0;
};

ReplayPlayer::ReplayPlayer(World& world, Replay replay)
    : world_(world), replay_(std::move(replay)), reader_(replay_.frames) {
    KeyValueStore& store = world.Store();
    for (const StoredEntry& e : replay_.store) {
        if (e.isFloat)
            store.SetFloat(e.key, e.floatValue);
        else
            store.SetInt(e.key, e.intValue);
    }
    previousClock_ = world.SetClock(std::make_unique<ReplayClock>(*this));
}

ReplayPlayer::~ReplayPlayer() {
    // Uses the world, so the player must be destroyed before it.
    world_.SetClock(std::move(previousClock_));
}

float ReplayPlayer::BeginFrame() {
    std::string error;
    // The records were read through once when the file was loaded: they do not fail here.
    const bool read = reader_.Next(frame_, error);
    assert(read && "a loaded replay reads to its end");
    (void)read;
    clockRead_ = 0;
    return frame_.frameTime;
}

void ReplayPlayer::FeedInput() {
    Input& input = world_.System<Input>();
    // Holds for one frame only, while away_ keeps its value until the next Away event.
    justLeft_ = false;
    for (const InputEvent& e : frame_.inputs) {
        if (e.type == InputEvent::Type::Away) {
            away_ = e.held;
            justLeft_ = justLeft_ || e.phase == TouchPhase::Began;
            continue;
        }
        input.Apply(e);
    }
}

void ReplayPlayer::EndFrame() {
    ++played_;
    const auto check = [&](uint64_t expected) {
        lastHash_ = StateHash(world_);
        if (lastHash_ != expected) {
            diverged_ = played_;
            expectedHash_ = expected;
        }
    };
    // Kept hashes are consumed in order, so they must be in ascending frame order, as the recorder
    // writes them.
    if (nextHash_ < replay_.hashes.size() && replay_.hashes[nextHash_].frame == played_)
        check(replay_.hashes[nextHash_++].value);
    // Skipped after a mismatch, so diverged_ keeps the first bad frame. When the last frame also
    // has a kept hash, both are checked.
    if (played_ == replay_.frameCount && diverged_ < 0)
        check(replay_.finalHash);
}

bool ReplayPlayer::Verified() const {
    return diverged_ < 0 && played_ == replay_.frameCount;
}

}  // namespace orbit
