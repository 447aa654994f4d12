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
    /// won or lost by the player's rockets, in this world (the run summary).
    static int& crashes(World& world = World::Current());
    static long long& rocketPoints(World& world = World::Current());
    /// What the player's vehicle last crashed into: its tag and its name (balance reports).
    static std::string& lastCrashTag(World& world = World::Current());
    static std::string& lastCrashName(World& world = World::Current());

private:
    Routine DestroyObj();
};

}  // namespace orbit
