#include "meta/PlanetSky.h"

#include "core/Planet.h"

namespace orbit {

void PlanetSky::OnEnabled() {
    Environment& env = GetWorld().GetEnvironment();
    env.skyTop = skyTop;
    env.skyBottom = skyBottom;
    env.fogColor = fogColor;
    env.fogDensity = fogDensity;
    env.stars = stars;
    env.groundColor = groundColor;
    // The planet's object, whose sphere this decoration shares.
    env.groundCentre = GetTransform().Position();
    env.groundRadius = Planet::Size() * GetTransform().LossyScale().x;
}

}  // namespace orbit
