#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// A camera that chases `target` on flat ground: it eases towards a point `distance` behind the
/// target's heading and `height` above it, and looks at a point `lookHeight` above the target.
/// Where a collider stands between that point and the camera, the camera is pulled in along the
/// line of sight to just in front of it, so it never sits inside a wall; the target's own
/// colliders are looked through.
class ChaseCamera : public Behaviour {
public:
    Ref<SceneObject> target;
    float distance = 7.0f;
    float height = 2.5f;
    float lookHeight = 1.0f;
    /// Seconds the camera takes, roughly, to catch up with where it should be.
    float smoothTime = 0.12f;
    /// Units kept between the camera and a collider it is pulled in front of.
    float clearance = 0.3f;

    /// Puts the camera where it should be at once (at the start of a scene).
    void Snap();
    void OnPhysicsStep() override;

private:
    Vec3 Desired(const Transform& t) const;
    /// `position`, or the first point short of a collider on the way to it from the look point.
    Vec3 Unblocked(const SceneObject& chased, Vec3 position) const;
    Vec3 velocity_{0.0f};
};

}  // namespace orbit
