#pragma once

#include <memory>

#include "platform/scene/Math.h"

namespace orbit {

class Mesh;
class SceneObject;

/// A child of `parent` that shows `mesh` in the shared material of `color`, placed locally.
SceneObject& Part(SceneObject& parent, const char* name, std::shared_ptr<Mesh> mesh, Vec4 color,
                  Vec3 position, Quat rotation = Identity());

/// Builders of the game's templates: models made from primitives, with their editor values.
void BuildPlanet(SceneObject& root);
void BuildPlayerCar(SceneObject& root);

}  // namespace orbit
