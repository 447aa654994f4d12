/*
 * Places the camera in two stages: Desired gives the ideal point behind the target, and Unblocked
 * pulls a point in front of whatever hides the target. Snap applies both directly, while
 * OnPhysicsStep eases towards the ideal point first and checks the eased result, so the smoothing
 * cannot carry the camera through a wall.
 */
#include "world/ChaseCamera.h"

#include <algorithm>
#include <limits>

#include "platform/physics/Collider.h"

namespace orbit {

Vec3 ChaseCamera::Desired(const Transform& t) const {
    // Behind the heading on the ground plane, so that a car that pitches or rolls does not swing
    // the camera about.
    Vec3 back = -t.Forward();
    back.y = 0.0f;
    back = Normalize(back);
    // A target pointing straight up or down has no heading on the ground; the camera then takes
    // the world's -z side.
    if (back == Vec3(0.0f))
        back = Vec3(0, 0, -1);
    return t.Position() + back * distance + Vec3(0, height, 0);
}

namespace {
// Climbs the parent chain, so a collider on a child object counts as part of the root.
bool PartOf(const SceneObject& o, const SceneObject& root) {
    for (const SceneObject* p = &o; p; p = p->Parent())
        if (p == &root)
            return true;
    return false;
}
}  // namespace

Vec3 ChaseCamera::Unblocked(const SceneObject& chased, Vec3 position) const {
    const Vec3 from = chased.GetTransform().Position() + Vec3(0, lookHeight, 0);
    const float reach = glm::length(position - from);
    // Guards the division below when the camera sits on the look point.
    if (reach < 1e-4f)
        return position;
    const Vec3 direction = (position - from) / reach;
    float travelled = 0.0f;
    RayHit hit;
    // A few steps through the target's own colliders at most.
    for (int i = 0; i < 4; ++i) {
        if (!GetWorld().Physics().Raycast(from + direction * travelled, direction,
                                          reach - travelled, hit))
            return position;
        travelled += hit.distance;
        // A wall 5 units out with a clearance of 0.3 puts the camera at 4.7. The floor of 0 keeps
        // it from landing behind the look point.
        if (!PartOf(hit.collider->Object(), chased))
            return from + direction * std::max(0.0f, travelled - clearance);
        // Starts the next ray just past the surface, so that it does not hit the same spot again.
        travelled += 0.01f;
    }
    return position;
}

void ChaseCamera::Snap() {
    if (SceneObject* t = target.Get()) {
        const Transform& tt = t->GetTransform();
        const Vec3 position = Unblocked(*t, Desired(tt));
        GetTransform().SetPositionAndRotation(
            position, LookRotation(tt.Position() + Vec3(0, lookHeight, 0) - position));
        // Drops the speed SmoothDamp carries from step to step, which would otherwise drag the
        // camera off its new place.
        velocity_ = Vec3(0.0f);
    }
}

void ChaseCamera::OnPhysicsStep() {
    SceneObject* t = target.Get();
    if (!t)
        return;
    const Transform& tt = t->GetTransform();
    Transform& self = GetTransform();
    const Vec3 position = Unblocked(
        *t, SmoothDamp(self.Position(), Desired(tt), velocity_, smoothTime,
                       std::numeric_limits<float>::infinity(), GetWorld().GetTime().deltaTime));
    self.SetPositionAndRotation(position,
                                LookRotation(tt.Position() + Vec3(0, lookHeight, 0) - position));
}

}  // namespace orbit
