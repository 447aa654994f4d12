#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/loop/World.h"

namespace orbit {

/// The run's manager: resets the score, spends a bar, ends the run on a crash and restarts it or
/// returns to the menu 5 seconds later; pauses and resumes the score clock. The game-over panel
/// comes in a moment after the crash, so that the crash itself is seen. A run the player never
/// touched (no key, button, touch, stick or tilt) returns to the menu rather than spending another
/// bar, and the countdown to leaving stands still while a screen is open over the panel.
class GameManager : public Behaviour {
public:
    static Ref<GameManager>& instance(World& world = World::Current());
    Ref<SceneObject> gameOverUI;
    Ref<SceneObject> adsBtn;
    bool is_paused = false;

private:
    Ref<SceneObject> player;

public:
    bool is_main = false;

    /// Whole seconds since 1970-01-01 00:00:00 UTC (a wrapping 32-bit stamp).
    static int32_t GetUnixTime();

    void OnCreate() override;
    void OnFrame() override;

    void EndGame();
    /// Whether the run has ended and has not been revived since.
    bool RunOver() const { return over_; }
    /// The score the run counts for (its claim, its place on the boards, its kept best): once it
    /// is over and its game-over panel has opened, the score the panel showed, though the clock
    /// counts on behind it; until then the score so far.
    float CountedScore() const;
    /// The player left the run before it ended (the pause menu's Menu or Quit): it counts for
    /// nothing. A run already over keeps its score.
    void Abandon() { abandoned_ = !over_; }
    bool Abandoned() const { return abandoned_; }
    void PauseGame();
    void ResumeGame();
    void Pause();
    void Resume();
    void Menu();
    void Restart();

    /// What ended the run ("Hit by a meteor"), set by the contact rules before `EndGame`; empty
    /// while the run goes on.
    std::string cause;
    /// Seconds of game time until the pending restart or return to the menu; nothing while none
    /// is pending (the run goes on, or the revive video plays).
    std::optional<float> SecondsToLeave() const;
    /// True when the pending call returns to the menu (no energy left at the crash, or a run the
    /// player never touched).
    bool LeavesForMenu() const { return leavesForMenu_; }
    /// The player has given some input during this run.
    bool Attended() const { return attended_; }
    /// Seconds from the crash to the game-over panel.
    static constexpr float kPanelDelay = 0.5f;

    /// Runs started in this world (the run summary).
    static int& runs(World& world = World::Current());
    /// The world's count of frames at this run's first frame (its scene loads before that frame
    /// is counted).
    long long StartFrame() const { return startFrame_; }

private:
    void ShowPanel();
    void LeaveLater(float seconds);

    long long startFrame_ = 0;
    bool over_ = false;
    bool abandoned_ = false;
    std::optional<float> shownScore_;  ///< the score the panel showed, once it has
    std::optional<double> leaveAt_;
    /// Seconds left while a screen over the panel holds the countdown.
    std::optional<float> held_;
    bool leavesForMenu_ = false;
    bool attended_ = false;
    Vec3 restingTilt_{0.0f};
};

/// The game-over panel: keeps its normal size and restarts only while energy is left.
class GameOver : public Behaviour {
public:
    void OnFrame() override;
    void Restart();
};

}  // namespace orbit
