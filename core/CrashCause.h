#pragma once

#include <string>

namespace orbit {

class SceneObject;

/// What the game-over panel says ended the run when the player's vehicle touched `hazard`: "Hit
/// by a meteor", "Crashed into a tree", "Caught by the truck", ...
std::string CrashCause(const SceneObject& hazard);

}  // namespace orbit
