#pragma once

namespace orbit {

class SceneObject;

/// Builders of the game's templates: models made from primitives, with their editor values.
void BuildPlanet(SceneObject& root);
void BuildPlayerCar(SceneObject& root);

}  // namespace orbit
