#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// The run's camera: hovers at a point fixed in the vehicle's orientation frame and keeps turning
/// towards the planet's centre.
class SmoothFollow : public Behaviour {
public:
    Ref<SceneObject> target;
    float smoothness = 1.0f;
    float rotationSmoothness = 0.1f;
    Vec3 offset{0.0f};
    Quat offsetY = Identity();

private:
    Vec3 velocity{0.0f};

public:
    void OnPhysicsStep() override;
};

}  // namespace orbit
