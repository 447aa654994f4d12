#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/InputEvent.h"
#include "platform/store/KeyValueStore.h"
#include "replay/Simulation.h"

namespace orbit {

/// A recorded run: what it started from, and per frame what the game read from outside (the
/// frame time, every input event, every reading of the wall clock), with state hashes to check a
/// replay against.
struct Replay {
    static constexpr uint32_t kFormatVersion = 2;
    /// A state hash is kept every this many frames.
    static constexpr int kHashInterval = 60;

    struct Hash {
        uint32_t frame;  ///< frames run when it was taken
        uint64_t value;
    };

    uint32_t formatVersion = kFormatVersion;
    std::string
        build;  ///< the build that recorded it, for a person: it plays on any of `simulation`
    uint32_t simulation = kSimulationVersion;  ///< the simulation's version it needs
    uint64_t seed = 1;
    std::string scene;
    /// Settings that choose how the run's outside services answered (name, value).
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<StoredEntry> store;  ///< the saved game at the start
    uint32_t frameCount = 0;
    std::vector<uint8_t> frames;  ///< the frame records, as `FrameWriter` makes them
    std::vector<Hash> hashes;
    uint64_t finalHash = 0;

    /// The value of a setting, or `fallback`.
    std::string Setting(const std::string& name, const std::string& fallback = "") const;
};

/// What one frame of a replay holds.
struct ReplayFrame {
    float frameTime = 0.0f;
    std::vector<InputEvent> inputs;
    std::vector<double> clockReads;
};

/// Appends frame records to a replay's byte stream, compactly: a frame that repeats the last
/// frame time costs one byte, an input event a few.
class FrameWriter {
public:
    explicit FrameWriter(std::vector<uint8_t>& out) : out_(out) {}
    void BeginFrame(float frameTime);
    void Input(const InputEvent& e);
    void ClockRead(double unixSeconds);

private:
    std::vector<uint8_t>& out_;
    float lastFrameTime_ = -1.0f;
};

/// Reads the frame records back, one frame at a time.
class FrameReader {
public:
    explicit FrameReader(const std::vector<uint8_t>& in) : in_(in) {}
    /// The next frame into `frame`; false at the end of the records or on damage (`error` says
    /// which).
    bool Next(ReplayFrame& frame, std::string& error);
    bool AtEnd() const { return pos_ >= in_.size(); }

private:
    const std::vector<uint8_t>& in_;
    size_t pos_ = 0;
    float frameTime_ = 0.0f;
};

/// The replay as its file holds it.
bool EncodeReplay(const Replay& replay, std::vector<uint8_t>& bytes, std::string& error);
/// Writes `replay` to `path` through a temporary file renamed into place, so a crash never leaves
/// half a replay under the final name.
bool SaveReplay(const Replay& replay, const std::string& path, std::string& error);
/// Reads and checks a replay; a damaged, truncated or foreign file, or one of another format
/// version, gives nothing and the reason in `error`. The build is not checked here.
std::optional<Replay> LoadReplay(const std::string& path, std::string& error);
std::optional<Replay> ParseReplay(const uint8_t* data, size_t size, std::string& error);

/// Whether `data` is `replay` in the one form the game writes it: its own encoding byte for byte
/// (each frame record as `FrameWriter` makes it, the frames packed as `EncodeReplay` packs them),
/// only the settings a session records (in its order), the saved game's keys in order, and a state
/// hash at every `kHashInterval` frames. Empty when it is, else what differs, for a person.
std::string NotAsWritten(const Replay& replay, const uint8_t* data, size_t size);

/// The build that records a replay: the version and the source revision it was built from, and
/// ".web" after them in the browser build (whose runs need the browser build's simulation).
std::string BuildId();

}  // namespace orbit
