#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace orbit {

/// The ground an agent walks on: the surface of a sphere, or flat ground.
struct NavigationSurface {
    enum class Shape { Flat, Sphere };
    Shape shape = Shape::Flat;
    Vec3 centre{0.0f};
    float radius = 0.0f;

    static NavigationSurface Flat() { return {}; }
    static NavigationSurface Sphere(Vec3 centre, float radius) {
        return {Shape::Sphere, centre, radius};
    }

    /// Distance from `a` to `b` along the ground, in units. On a sphere: the great-circle distance
    /// at the sphere's radius between the directions of the two points from its centre (a point at
    /// the centre has no direction and counts as anywhere). On flat ground: the straight line.
    float Distance(Vec3 a, Vec3 b) const;
    /// Unit direction along the ground at `from` towards `to`; zero when there is no single one
    /// (the same point, or the far side of a sphere exactly).
    Vec3 Heading(Vec3 from, Vec3 to) const;
};

/// A navigation agent: a destination, a stopping distance and a pace, and the distance left along
/// the ground from its object to the destination.
///
/// A navigation mesh cannot describe a sphere, so the agent knows its ground by shape instead: on
/// a planet the way is the great circle at the planet's radius (nothing stands in the way that the
/// game steers round), on flat ground the straight line. The agent never moves its object: the
/// component that owns the movement reads the agent and moves itself.
class NavigationAgent : public Component {
public:
    NavigationSurface surface;
    /// The pace a mover may take from `DesiredVelocity`, units per second.
    float speed = 3.5f;
    /// Within this distance of the destination the agent has arrived, units.
    float stoppingDistance = 0.0f;

    NavigationAgent() = default;
    explicit NavigationAgent(NavigationSurface s) : surface(s) {}

    void SetDestination(Vec3 destination);
    bool HasDestination() const { return hasDestination_; }
    Vec3 Destination() const { return destination_; }

    /// Distance along the ground from the object's position now to the destination; infinity
    /// while the agent has no destination.
    float RemainingDistance() const;
    /// `speed` along the ground towards the destination; zero without one or once within the
    /// stopping distance.
    Vec3 DesiredVelocity() const;

private:
    Vec3 destination_{0.0f};
    bool hasDestination_ = false;
};

}  // namespace orbit
