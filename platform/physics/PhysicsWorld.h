#pragma once

#include <memory>
#include <vector>

#include "platform/scene/Math.h"

namespace orbit {

class Collider;
class RigidBody;

/// What a behaviour gets when a contact begins: the other collider, the first contact point and
/// the normal pointing from the other collider towards this object.
struct Contact {
    Collider* other = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
};

/// A contact or trigger overlap that began in the last step.
struct ContactEvent {
    Collider* a = nullptr;
    Collider* b = nullptr;
    Vec3 point{0.0f};
    Vec3 normalOnB{0.0f};  ///< points from b towards a
    bool trigger = false;  ///< one of the two is a trigger
};

/// The result of a ray cast.
struct RayHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

/// Counts of what the simulation has done, for the debug overlay, benchmarks and tests.
struct PhysicsStats {
    size_t bodies = 0;
    size_t staticColliders = 0;
    long long bodyRebuilds = 0;  ///< a body left the simulation and came back (its pairs lost)
    long long bodyRescales = 0;  ///< a body's shapes were resized in place
};

/// The simulation of one scene, on Bullet. The world makes a fresh one at every scene load.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Advances the simulation by `dt` seconds and collects the contacts and trigger overlaps that
    /// began in this step (reusing `events`' storage). Solid pairs begin when at least one side
    /// belongs to a moving body, and also when a static collider arrives (joins, is enabled or is
    /// moved by its transform) overlapping another static solid: scenery risen into scenery.
    void Step(float dt, std::vector<ContactEvent>& events);

    /// Closest collider hit along the ray within `maxDistance`; triggers are ignored.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const;

    PhysicsStats Stats() const;

    /// Downward gravity for bodies that use it.
    void SetGravity(Vec3 g);

    /// Called by colliders and bodies as they join, change and leave.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void UpdateCollider(Collider& c);
    void AddBody(RigidBody& b);
    void RemoveBody(RigidBody& b);
    void UpdateBody(RigidBody& b);

    struct Impl;

private:
    friend class RigidBody;
    friend class WheelCollider;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orbit
