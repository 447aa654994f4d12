#include "world/ChaseCamera.h"

#include <limits>

namespace orbit {

Vec3 ChaseCamera::Desired(const Transform& t) const {
    // Behind the heading on the ground plane, so that a car that pitches or rolls does not swing
    // the camera about.
    Vec3 back = -t.Forward();
    back.y = 0.0f;
    back = Normalize(back);
    if (back == Vec3(0.0f))
        back = Vec3(0, 0, -1);
    return t.Position() + back * distance + Vec3(0, height, 0);
}

void ChaseCamera::Snap() {
    if (SceneObject* t = target.Get()) {
        const Transform& tt = t->GetTransform();
        const Vec3 position = Desired(tt);
        GetTransform().SetPositionAndRotation(
            position, LookRotation(tt.Position() + Vec3(0, lookHeight, 0) - position));
        velocity_ = Vec3(0.0f);
    }
}

void ChaseCamera::OnPhysicsStep() {
    SceneObject* t = target.Get();
    if (!t)
        return;
    const Transform& tt = t->GetTransform();
    Transform& self = GetTransform();
    const Vec3 position =
        SmoothDamp(self.Position(), Desired(tt), velocity_, smoothTime,
                   std::numeric_limits<float>::infinity(), GetWorld().GetTime().deltaTime);
    self.SetPositionAndRotation(position,
                                LookRotation(tt.Position() + Vec3(0, lookHeight, 0) - position));
}

}  // namespace orbit
