#pragma once

#include <glm/mat4x4.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace orbit {

/// A half-line: `direction` has unit length.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// A perspective view from its object's world position, looking along the object's +Z with its +Y
/// up (a left-handed view: X right, Y up, Z into the screen). Screen points are pixels from the
/// bottom-left corner of `World::ScreenSize()`; all of this works without a window.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    /// Added to the position, in the camera's own axes, of the drawn view only (a shake): screen
    /// projections and rays keep the object's placement.
    Vec3 viewOffset{0.0f};

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    /// x, y in pixels from the bottom-left; z the distance in front of the camera along its forward
    /// axis in world units (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// The ray from the near plane through pixel `screen` (x, y from the bottom-left).
    Ray ScreenPointToRay(Vec2 screen) const;
    Ray ScreenPointToRay(Vec3 screen) const { return ScreenPointToRay(Vec2(screen)); }

    /// World to camera space (camera at the origin looking along +Z), moved by `viewOffset`; the
    /// object's scale is ignored.
    glm::mat4 ViewMatrix() const;
    /// Camera space to clip space for a screen of this width / height.
    glm::mat4 ProjectionMatrix(float aspect) const;
    float Aspect() const;

    void OnEnterWorld() override;
    void OnLeaveWorld() override;

private:
    bool enabled_ = true;
    bool registered_ = false;
};

}  // namespace orbit
