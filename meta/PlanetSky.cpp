#include "meta/PlanetSky.h"

namespace orbit {

void PlanetSky::OnEnabled() {
    Environment& env = GetWorld().GetEnvironment();
    env.skyTop = skyTop;
    env.skyBottom = skyBottom;
    env.fogColor = fogColor;
    env.fogDensity = fogDensity;
}

}  // namespace orbit
