#pragma once

#include <string>

#include "platform/loop/World.h"

namespace orbit {

/// The contact rules of the player's vehicle and of destructible scenery: hazards end the run or
/// blow the scenery up, and rocket hits on scenery give or take points.
class PlayerCollision : public Behaviour {
public:
    const Template* deathEffect = nullptr;

private:
    Ref<SceneObject> clone;
    int vib_enabled = 0;
    int extraPts = 1;

public:
    void OnFirstFrame() override;
    void OnContact(const Contact& contact) override;

    /// Ends of runs by a crash (a second hazard before the wreck is pinned adds none) and points
    /// won or lost by the player's rockets, in this process (the run summary).
    static inline int crashes = 0;
    static inline long long rocketPoints = 0;
    /// What the player's vehicle last crashed into: its tag and its name (balance reports).
    static inline std::string lastCrashTag;
    static inline std::string lastCrashName;

private:
    Routine DestroyObj();
};

}  // namespace orbit
