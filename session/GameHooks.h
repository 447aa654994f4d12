#pragma once

#include "platform/loop/World.h"
#include "session/DebugOverlay.h"
#include "session/PauseMenu.h"

namespace orbit {

class Bot;
class Renderer;
class ReplayPlayer;
class ReplayRecorder;
class SdlInput;
class Window;

/// Input for a frame: the device (in a window), the bot, or a replay; then the game's own keys
/// and the pause screen, the same for every source, so that a replay repeats them.
class GameHooks : public FrameHooks {
public:
    GameHooks(SdlInput* device, Bot* bot, Window* window, Renderer* renderer)
        : device_(device), bot_(bot), window_(window), renderer_(renderer) {}

    void SetRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }
    void SetPlayer(ReplayPlayer* player) { player_ = player; }

    void PollInput(World& world) override;
    /// Nobody is looking: nothing to simulate or draw until the player comes back.
    bool Away() const { return away_ && !player_; }
    /// Draws the latest state, once per displayed frame of `frameSeconds` of real time.
    void Render(World& world, double frameSeconds);
    bool Quit() const { return quit_; }
    /// The GL context was lost: the world pauses and nothing is drawn until it is restored, when
    /// the renderer builds its GL objects again.
    void ContextLost();
    void ContextRestored();
    /// Whether F now toggles full screen: not while an action is put on it or a key is chosen.
    bool FullscreenKeyFree(World& world) const;

private:
    SdlInput* device_;
    Bot* bot_;
    Window* window_;
    Renderer* renderer_;
    ReplayRecorder* recorder_ = nullptr;
    ReplayPlayer* player_ = nullptr;
    DebugOverlay overlay_;
    PauseMenu pause_;
    bool away_ = false;
    bool contextLost_ = false;
    bool contextJustLost_ = false;
    bool quit_ = false;
};

}  // namespace orbit
