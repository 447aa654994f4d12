#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// Spins its object about its own z axis: `rotationSpeed` degrees per second, the other way round
/// when `reverse` is set.
class PowerUpRotation : public Behaviour {
public:
    float rotationSpeed = 99.0f;
    bool reverse = false;

    void SetRotationSpeed(float speed) { rotationSpeed = speed; }
    void SetReverse(bool r) { reverse = r; }

    void OnFrame() override;
};

}  // namespace orbit
