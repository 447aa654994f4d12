/*
 * Scales the turn by the frame time, so the speed doesn't depend on frame rate.
 */
#include "services/PowerUpRotation.h"

namespace orbit {

void PowerUpRotation::OnFrame() {
    const float degrees = rotationSpeed * GetWorld().GetTime().deltaTime;
    GetTransform().RotateLocal(Vec3(0.0f, 0.0f, reverse ? -degrees : degrees));
}

}  // namespace orbit
