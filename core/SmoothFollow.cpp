#include "core/SmoothFollow.h"

#include <limits>

namespace orbit {

void SmoothFollow::OnPhysicsStep() {
    SceneObject* t = target.Get();
    if (!t)
        return;
    const float dt = GetWorld().GetTime().deltaTime;
    Transform& self = GetTransform();
    const Transform& tt = t->GetTransform();
    // The offset turns with the vehicle only: on a planet at the origin that also fixes the place.
    const Vec3 desired = tt.Rotation() * offset;
    const Vec3 position = SmoothDamp(self.Position(), desired, velocity, smoothness,
                                     std::numeric_limits<float>::infinity(), dt);
    self.SetPosition(position);
    const Quat aim = LookRotation(-Normalize(position), tt.Up());
    self.SetRotation(Nlerp(self.Rotation(), aim * offsetY, dt * rotationSmoothness));
}

}  // namespace orbit
