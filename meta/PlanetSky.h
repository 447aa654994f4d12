#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// A planet's sky and fog colours, applied to the scene whenever the planet is shown (its object
/// becomes active); whether fog is on is the planet's own rule.
class PlanetSky : public Behaviour {
public:
    Vec3 skyTop{0.10f, 0.14f, 0.32f};
    Vec3 skyBottom{0.38f, 0.55f, 0.85f};
    Vec3 fogColor{0.55f, 0.7f, 0.9f};
    float fogDensity = 0.02f;

    void OnEnabled() override;
};

}  // namespace orbit
