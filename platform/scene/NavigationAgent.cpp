#include "platform/scene/NavigationAgent.h"

#include <cmath>
#include <limits>

#include "platform/math/SimMath.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

float NavigationSurface::Distance(Vec3 a, Vec3 b) const {
    if (shape == Shape::Flat)
        return glm::distance(a, b);
    const Vec3 u = Normalize(a - centre);
    const Vec3 v = Normalize(b - centre);
    // atan2 keeps its precision for points close together and for points nearly opposite, where
    // an arc cosine of the dot product loses it.
    return radius * simmath::Atan2(glm::length(glm::cross(u, v)), glm::dot(u, v));
}

Vec3 NavigationSurface::Heading(Vec3 from, Vec3 to) const {
    if (shape == Shape::Flat)
        return Normalize(to - from);
    const Vec3 up = Normalize(from - centre);
    const Vec3 v = Normalize(to - centre);
    // The part of the way to `to` that lies in the ground's tangent plane at `from`.
    return Normalize(v - up * glm::dot(v, up));
}

void NavigationAgent::SetDestination(Vec3 destination) {
    destination_ = destination;
    hasDestination_ = true;
}

float NavigationAgent::RemainingDistance() const {
    if (!hasDestination_)
        return std::numeric_limits<float>::infinity();
    return surface.Distance(GetTransform().Position(), destination_);
}

Vec3 NavigationAgent::DesiredVelocity() const {
    if (!hasDestination_ || RemainingDistance() <= stoppingDistance)
        return Vec3(0.0f);
    return surface.Heading(GetTransform().Position(), destination_) * speed;
}

}  // namespace orbit
