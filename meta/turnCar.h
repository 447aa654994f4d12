#pragma once

#include "platform/loop/World.h"

namespace orbit {

class Camera;

/// Turns the vehicle on the garage's stand by dragging, like a globe under a finger: the vehicle
/// copy (the first child of this object's first child) spins about the screen-plane axis at right
/// angles to the drag, 0.1 degrees per pixel.
class turnCar : public Behaviour {
public:
    static constexpr float kDegreesPerPixel = 0.1f;

protected:
    Vec3 postLastFrame{0.0f};

public:
    Ref<Camera> UICam;

    void OnFrame() override;
};

}  // namespace orbit
