/*
 * Turns the pointer's movement since the last frame into a rotation of the vehicle on the stand.
 */
#include "meta/turnCar.h"

#include <glm/geometric.hpp>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"

namespace orbit {

void turnCar::OnFrame() {
    const Input& input = GetWorld().System<Input>();
    // A new press restarts the drag here; otherwise the first step would span the gap from the
    // last release.
    if (input.PointerDown())
        postLastFrame = Vec3(input.PointerPosition(), 0.0f);
    if (!input.PointerHeld())
        return;
    const Vec3 p(input.PointerPosition(), 0.0f);
    const Vec3 d = p - postLastFrame;
    // Updated before the early return below, so movement made without a target is not applied
    // later.
    postLastFrame = p;
    const float length = glm::length(d);
    SceneObject* stand = Object().Child(size_t{0});
    SceneObject* target = stand ? stand->Child(size_t{0}) : nullptr;
    // A still pointer has no direction to turn about.
    if (length <= 0.0f || !target || !UICam)
        return;
    const Vec3 forward = UICam->GetTransform().Forward();
    const Vec3 axis = AngleAxis(-90.0f, forward) * d;
    Transform& t = target->GetTransform();
    t.SetRotation(AngleAxis(length * kDegreesPerPixel, axis) * t.Rotation());
}

}  // namespace orbit
