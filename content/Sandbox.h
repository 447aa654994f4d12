#pragma once

#include <vector>

#include "platform/scene/Math.h"

namespace orbit {

class SceneObject;
class World;

/// The "Sandbox" scene: flat ground with an oval track, the car driven by the player (or the bot),
/// balls to knock about, a chase camera, the car's readout and a control back to the menu.
void BuildSandbox(World& w);
/// The sandbox's car: a rigid body on four wheel colliders, its meshes, the car model and the
/// driver's controls.
void BuildSandboxCar(SceneObject& root);
/// A bouncing ball.
void BuildBall(SceneObject& root);

namespace sandbox {
/// The track's centre line on the ground: a closed loop of points, about 5 m apart, in the
/// direction the car starts in.
const std::vector<Vec3>& TrackLine();
/// Half the track's width, metres.
inline constexpr float kTrackHalfWidth = 7.0f;
}  // namespace sandbox

}  // namespace orbit
