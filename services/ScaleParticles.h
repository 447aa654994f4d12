#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// Sizes the particles of the particle system on its object with the object's world scale: the
/// start size is the length of the world scale vector (s times the square root of 3 for a uniform
/// scale s).
class ScaleParticles : public Behaviour {
public:
    void OnFrame() override;
};

}  // namespace orbit
