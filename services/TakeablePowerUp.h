#pragma once

#include "platform/loop/World.h"

namespace orbit {

class CustomizablePowerUp;

/// The pickup trigger on a pickup's extern hull: the player driving into it takes the pickup.
class TakeablePowerUp : public Behaviour {
    Ref<CustomizablePowerUp> customPowerUp;

public:
    void OnFirstFrame() override;
    void OnTrigger(Collider& other) override;
};

}  // namespace orbit
