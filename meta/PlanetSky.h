#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// A planet's sky, stars, fog and ground light, applied to the scene whenever the planet is shown
/// (its object becomes active), with the planet's sphere as the scene's ground; whether fog is on
/// is the planet's own rule.
class PlanetSky : public Behaviour {
public:
    Vec3 skyTop{0.10f, 0.14f, 0.32f};
    Vec3 skyBottom{0.38f, 0.55f, 0.85f};
    Vec3 fogColor{0.55f, 0.7f, 0.9f};
    float fogDensity = 0.02f;
    float stars = 0.0f;  ///< share of the sky's cells with a star
    Vec3 groundColor{0.30f, 0.28f, 0.24f};

    void OnEnabled() override;
};

}  // namespace orbit
