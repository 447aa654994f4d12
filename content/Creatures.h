#pragma once

namespace orbit {

class SceneObject;

/// Builders of the living things: the wandering animals and the chasing enemy vehicle, models made
/// from primitives with their animation state machines and editor values.
void BuildSheep(SceneObject& root);
void BuildFox(SceneObject& root);
void BuildPig(SceneObject& root);
void BuildEnemy(SceneObject& root);

}  // namespace orbit
