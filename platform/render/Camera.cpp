/*
 * Turns a camera's placement and lens fields into view and projection matrices, and converts
 * points between world and screen pixels. Drawing goes through the two matrices, while
 * WorldToScreenPoint and ScreenPointToRay work from the object's transform directly, so
 * `viewOffset` shifts only the view matrix. The world's RenderSet holds the camera between
 * OnEnterWorld and OnLeaveWorld, with `registered_` making repeated calls harmless.
 */
#include "platform/render/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/RenderSet.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

namespace {
constexpr float kMinDepth = 1e-6f;
}

float Camera::Aspect() const {
    const Vec2 size = GetWorld().ScreenSize();
    return size.y > 0.0f ? size.x / size.y : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    const glm::mat4 inverseRotation = glm::transpose(glm::mat4_cast(t.Rotation()));
    // glm::translate applies the move before the rotation, so a world point is first taken
    // relative to the shifted eye, then turned into camera axes.
    return glm::translate(inverseRotation, -(t.Position() + t.Rotation() * viewOffset));
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspectiveLH_NO(fieldOfView * kDegToRad, aspect, nearPlane, farPlane);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Transform& t = GetTransform();
    const Vec3 local = glm::inverse(t.Rotation()) * (world - t.Position());
    const Vec2 size = GetWorld().ScreenSize();
    const float tanHalf = std::tan(fieldOfView * kDegToRad * 0.5f);
    // A point in the camera's own plane would divide by zero; copysign keeps its side while the
    // returned z stays unclamped.
    const float depth = std::abs(local.z) < kMinDepth ? std::copysign(kMinDepth, local.z) : local.z;
    const Vec2 ndc(local.x / (depth * tanHalf * Aspect()), local.y / (depth * tanHalf));
    return Vec3((ndc.x + 1.0f) * 0.5f * size.x, (ndc.y + 1.0f) * 0.5f * size.y, local.z);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    const Transform& t = GetTransform();
    const Vec2 size = GetWorld().ScreenSize();
    const float tanHalf = std::tan(fieldOfView * kDegToRad * 0.5f);
    const Vec2 ndc = screen / size * 2.0f - 1.0f;
    const Vec3 local(ndc.x * tanHalf * Aspect(), ndc.y * tanHalf, 1.0f);
    const Quat rotation = t.Rotation();
    return Ray{t.Position() + rotation * (local * nearPlane), glm::normalize(rotation * local)};
}

void Camera::OnEnterWorld() {
    if (registered_)
        return;
    GetWorld().System<RenderSet>().Add(*this);
    registered_ = true;
}

void Camera::OnLeaveWorld() {
    if (!registered_)
        return;
    GetWorld().System<RenderSet>().Remove(*this);
    registered_ = false;
}

}  // namespace orbit
