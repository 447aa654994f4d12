#pragma once

#include <memory>
#include <string>

#include "platform/input/InputEvent.h"
#include "platform/loop/World.h"
#include "replay/ReplayFile.h"

namespace orbit {

/// The state a replay is checked by: the pose of every body, the run's score and the saved game.
uint64_t StateHash(World& world);
/// A state hash written as 16 hex digits, as run summaries and the verifier show it.
std::string HashHex(uint64_t hash);

/// Records a run as it is played: install it before the scene loads, call `BeginFrame` before
/// each frame and `EndFrame` after it, and `Finish` at the end.
class ReplayRecorder final : public InputObserver {
public:
    /// Starts recording `world`, whose store holds the run's starting saved game.
    ReplayRecorder(World& world, uint64_t seed, std::string scene,
                   std::vector<std::pair<std::string, std::string>> settings);
    ~ReplayRecorder() override;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    void BeginFrame(float frameTime);
    void EndFrame();
    /// Stops recording and returns the replay (the same one on later calls).
    const Replay& Finish();

    void OnInput(const InputEvent& event) override;
    /// The app's own outside input: whether the player is away from the window, and whether they
    /// left it this frame.
    void NoteAway(bool away, bool justLeft);

private:
    class RecordingClock;
    void Stop();

    World& world_;
    Replay replay_;
    FrameWriter writer_;
    RecordingClock* clock_ = nullptr;
    bool finished_ = false;
};

/// Plays a replay back into a world: it makes the world's store hold the recorded saved game,
/// answers the wall clock as recorded and feeds the recorded input. Call `BeginFrame` before each
/// frame (it gives the frame time), feed input from the frame's poll with `FeedInput`, and
/// `EndFrame` after it, which checks the state hash where one was kept.
class ReplayPlayer {
public:
    ReplayPlayer(World& world, Replay replay);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    const Replay& Recorded() const { return replay_; }
    /// More frames to play.
    bool HasFrame() const { return played_ < replay_.frameCount && diverged_ < 0; }
    float BeginFrame();
    void FeedInput();
    void EndFrame();
    /// The player was away from the window in this frame of the recording, and had just left.
    bool Away() const { return away_; }
    bool JustLeft() const { return justLeft_; }

    int Played() const { return static_cast<int>(played_); }
    /// First frame whose hash differed, or -1.
    long long DivergedAt() const { return diverged_; }
    /// The hash the recording kept for the frame that differed.
    uint64_t ExpectedHash() const { return expectedHash_; }
    /// Every kept hash matched so far, and at the end, the final one.
    bool Verified() const;
    uint64_t LastHash() const { return lastHash_; }

private:
    class ReplayClock;
    World& world_;
    Replay replay_;
    FrameReader reader_;
    ReplayFrame frame_;
    size_t clockRead_ = 0;
    size_t nextHash_ = 0;
    uint32_t played_ = 0;
    long long diverged_ = -1;
    uint64_t lastHash_ = 0;
    uint64_t expectedHash_ = 0;
    bool away_ = false;
    bool justLeft_ = false;
    std::unique_ptr<Clock> previousClock_;
};

}  // namespace orbit
