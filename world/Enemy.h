#pragma once

#include "platform/loop/World.h"

namespace orbit {

class NavigationAgent;

/// A chasing enemy vehicle: every frame it points its navigation agent at the player and turns
/// one way or the other by the world x coordinates of the two; every physics step it drives
/// straight ahead. Its attack clock re-arms while it is within attack distance of the player, and
/// each re-arm launches a rocket when it has a rocket template; the rocket is solid 0.2 s after
/// launch and removed after 20 s, like the player's.
class Enemy : public Behaviour {
public:
    float attackDistance = 3.0f;
    float attackRate = 0.5f;

private:
    Ref<SceneObject> playerTransform;
    NavigationAgent* agent = nullptr;
    float nextAttackTime = 0.0f;
    RigidBody* rb = nullptr;

public:
    float moveSpeed = 10.0f;
    float rotationSpeed = 10.0f;

private:
    float rotation = 0.0f;

public:
    const Template* rocketPrefab = nullptr;
    /// Where its rockets start; the enemy's own position when empty.
    Ref<SceneObject> firePoint;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

    /// Game time before which the attack clock does not re-arm (tests).
    float NextAttackTime() const { return nextAttackTime; }

private:
    /// Launches a rocket, whose collider and removal after 20 s are its own timers: the enemy may
    /// be destroyed before they run out.
    void SpawnRocket();
};

}  // namespace orbit
