#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/input/SdlInput.h"
#include "platform/render/Window.h"
#include "session/BoardWatch.h"
#include "session/Session.h"

namespace orbit {

class FramePacer;
class Renderer;
class ReplayPlayer;

/// A session in the game window: the device's input, a drawn frame at the display's pace (or
/// `displayHz`), until the player quits (or `frames` game frames when `framesGiven`); then the
/// screenshot, the summary when `framesGiven`, and its parts' files.
class WindowSession : public Session {
public:
    /// `folder`: the data folder, where the gamepad mappings are.
    WindowSession(World& world, SessionSettings settings, std::string folder,
                  StartClock::time_point start);
    ~WindowSession() override;

    /// Opens the window and puts the hooks on the world; false, said on `err`, when it cannot.
    bool Open(std::ostream& err);
    /// Plays `player`'s replay in the window instead of the player's input.
    void Watch(ReplayPlayer& player);
    /// The runs chosen on the leaderboard screen are fetched from `serverUrl` and watched.
    void WatchBoards(std::string serverUrl);
    /// Returns the exit code.
    int Run(std::ostream& out, std::ostream& err) override;

protected:
    /// The loop of displayed frames.
    virtual void Play(FramePacer& pacer);

    Window& GetWindow() const { return *window_; }

private:
    int frames_ = 0;  ///< game frames run
    std::string folder_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SdlInput> device_;
    ReplayPlayer* player_ = nullptr;
    std::optional<BoardWatch> watch_;
};

}  // namespace orbit
