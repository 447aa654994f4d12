#pragma once

#include <cstdint>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Animator;
struct DailyChallenge;

/// The main menu, on the menu scene's "Main Camera". Before its first frame it recounts the energy
/// bars, refilling the slots whose wait is over, and paints the bar display objects. Its controls
/// start a run (through the start animation, which calls `LoadLevel` at its end), quit, and click
/// when hovered.
class Menu : public Behaviour {
public:
    Ref<Animator> animator;
    std::vector<Ref<SceneObject>> bars;
    /// Shown when START is pressed without a bar: what can be done without one.
    Ref<SceneObject> noEnergyCard;

private:
    int index = 5;

public:
    /// Whole seconds since 1970-01-01 00:00:00 UTC (a wrapping 32-bit stamp).
    static int32_t GetUnixTime();

    /// Back in the menu, a daily run's challenge is over (before the planet shown is chosen).
    void OnCreate() override;
    void OnFirstFrame() override;

    /// Sets the start animation going for an ordinary run, unless the shown planet is locked or no
    /// bar is left; without a bar it says so: the "NoEnergy" sound, a shake of the bars and the
    /// card of what needs no bar.
    void StartGame();
    /// Starts the day's run as `StartGame` starts a run, on the day's planet whether or not the
    /// stored one is locked.
    void StartDaily(const DailyChallenge& challenge);
    void Quit();
    void Hover();
    /// Loads the scene that follows this one in the build order: the game.
    void LoadLevel();

    /// Bars counted as left by the last recount.
    int BarsCounted() const { return index; }
    /// The recount of a menu that has been on screen since a bar came back: as if shown afresh,
    /// every bar is drawn full first, then counted and painted.
    void RecountShown();

private:
    /// The start animation, or the "no energy" answer when no bar is left; false then.
    bool Start();
    void Recount();
    void Paint(size_t bar, Vec4 color);
    void Click();
    Routine ShakeBars();
};

}  // namespace orbit
