#pragma once

#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class FocusScope;
class Selectable;

/// Starts a run from the menu when the player touches the planet (or anything else a touch's ray
/// meets within reach), unless the settings panel is open: once per touch, so that a finger held
/// down without energy is refused once, and hears and sees it. A touch that lands on a control of
/// the user interface, or on a panel shown over the menu (the leaderboard screen), belongs to it
/// and casts no ray.
class PlanetMenu : public Behaviour {
public:
    static constexpr float kReach = 100.0f;

    void OnFrame() override;

private:
    bool OnControl(Vec2 screen);
    std::vector<Selectable*> controls_;
    std::vector<FocusScope*> panels_;
    std::vector<int> onControls_;  // ids of the touches that began on a control
    std::vector<int> asked_;       // ids of the touches that have asked the menu to start
};

}  // namespace orbit
