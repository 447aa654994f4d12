#pragma once

namespace orbit {

class World;

/// Registers the game's scenes in build order: "Menu 1", then "Main", "Garage" and "Sandbox".
void RegisterScenes(World& world);

}  // namespace orbit
