#pragma once

#include <functional>

#include "platform/loop/World.h"

namespace orbit {

/// The pause screen of a window run. Escape, P, the gamepad's Start, the pause control on the game
/// canvas or the player leaving the window open it during a run; it freezes the whole world (time,
/// physics, routines, the score clock) until Resume. Its Settings control opens the settings panel
/// over the frozen run; while that (or a key being chosen there) is open it takes the keys.
/// Leaving the run from it (Menu, Quit) asks first; a run left so counts for nothing. Resuming
/// counts 3, 2, 1 over the still frozen run before it goes on; pausing again or leaving the
/// window meanwhile opens the pause screen again.
class PauseMenu {
public:
    /// Once a frame, from the input poll. `away`: the window just lost the focus or was minimised.
    void Update(World& world, bool away);
    void Open(World& world);
    /// Closes the screen at once, the run goes on.
    void Close(World& world);
    /// Closes the screen and counts down before the run goes on.
    void Resume(World& world);
    bool IsOpen() const { return static_cast<bool>(root_); }
    /// The count before the run goes on is under way.
    bool Resuming() const { return static_cast<bool>(count_); }
    /// Seconds counted before a resumed run goes on.
    static constexpr float kResumeCount = 3.0f;
    /// The player confirmed Quit (never in a page, where Quit goes back to the menu).
    bool QuitChosen() const { return quit_; }
    /// Escape outside a run, where there is nothing to pause: the app quits as it always did.
    bool EscapeOutsideRun() const { return escapeOutsideRun_; }

private:
    void AddControl(World& world);
    /// Shows `question` over the buttons, its Yes captioned `yes` doing `leave`; no `leave` shows
    /// the buttons again.
    void Ask(const char* question, const char* yes, std::function<void()> leave);
    void ToMenu(World& world);
    void Count(World& world, bool pause);

    Ref<SceneObject> root_;
    Ref<SceneObject> buttons_;
    Ref<SceneObject> confirm_;
    Ref<SceneObject> question_;
    Ref<SceneObject> yes_;
    std::function<void()> leave_;
    Ref<SceneObject> control_;
    Ref<SceneObject> count_;
    float countLeft_ = 0.0f;
    bool quit_ = false;
    bool escapeOutsideRun_ = false;
};

}  // namespace orbit
