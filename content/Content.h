#pragma once

namespace orbit {

class World;

/// Registers the game's scenes in build order: "Menu 1", then "Main", then "Garage".
void RegisterScenes(World& world);

}  // namespace orbit
