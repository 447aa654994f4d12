#pragma once

namespace orbit {

class World;

/// Registers the game's scenes in build order: "Menu 1", "Main", then "Sandbox".
void RegisterScenes(World& world);

}  // namespace orbit
