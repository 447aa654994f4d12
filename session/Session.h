#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bot/Bot.h"
#include "platform/loop/World.h"
#include "session/SessionPart.h"

namespace orbit {

class GameFrameClock;
class GameHooks;
class RunSummary;

using StartClock = std::chrono::steady_clock;

/// What the command line asks of a session's frames and what it leaves behind.
struct SessionSettings {
    int frames = 600;          ///< game frames to run; in a window only when `framesGiven`
    bool framesGiven = false;  ///< in a window: quit after `frames` game frames
    /// Run as a display of this many frames per second would; 0: headless 60, in a window the
    /// display's own.
    int displayHz = 0;
    bool bot = false;  ///< the bot plays
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    World::Insets safeArea;
    std::string screenshot;  ///< a PNG of the last frame; empty: none
};

/// A session of the game in one world: the frame hooks that feed its input, and the parts it owns
/// (uploads, kept bests, ghost, recording), walked around each game frame and at its end. Each
/// kind of session (headless, window, page) runs its own loop of displayed frames.
class Session {
public:
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    virtual ~Session();

    World& GetWorld() const { return world_; }
    GameHooks& Hooks() const { return *hooks_; }

    /// A part of its own, walked after those added before it.
    template <class Part, class... Args>
    Part& Add(Args&&... args) {
        auto part = std::make_unique<Part>(std::forward<Args>(args)...);
        Part& added = *part;
        parts_.push_back(std::move(part));
        return added;
    }

    /// Plays the session to its end; returns the process exit code.
    virtual int Run(std::ostream& out, std::ostream& err) = 0;
    /// A run of the session ended: every part is told.
    void RunEnded(const Replay& replay, long long score);

protected:
    Session(World& world, SessionSettings settings, StartClock::time_point start);

    /// The hooks that feed the world's input from now on; they outlive every part.
    void Attach(std::unique_ptr<GameHooks> hooks);
    /// The bot when the settings ask for it, else null.
    Bot* ChosenBot() { return settings_.bot ? &bot_ : nullptr; }

    /// Runs the game frames that a displayed frame of `realSeconds` makes due, `limit` at the
    /// most, each between the parts' steps; returns how many ran.
    int RunFrames(GameFrameClock& clock, double realSeconds, int limit);
    /// The frames are over: the parts finish and the hooks come off the world.
    void Finish();
    /// Every part writes what it leaves behind; false when one failed.
    bool Write(std::ostream& out, std::ostream& err);
    /// The summary's start-up time, and the parts' keys.
    void Summarise(RunSummary& summary) const;
    /// From the start of the run to its first game frames, as the summary's "startup_ms" gives it.
    const std::string& StartupMs() const { return startupMs_; }

    World& world_;
    const SessionSettings settings_;

private:
    StartClock::time_point start_;
    std::string startupMs_ = "0.0";
    bool firstFrames_ = true;
    Bot bot_;
    std::unique_ptr<GameHooks> hooks_;
    std::vector<std::unique_ptr<SessionPart>> parts_;
};

}  // namespace orbit
