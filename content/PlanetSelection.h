#pragma once

namespace orbit {

class ChangePlanet;
class SceneObject;
class World;

/// The planet selection of a game scene: it creates the stored planet and puts the stored vehicle
/// under the player's "Car".
ChangePlanet& AddPlanetSelection(World& w);

/// The menu's planet selection: the background picture, the lock overlay "PlanetPlaceHolder" and
/// the controls that step through the planets, on the menu's `canvas` (before its panels, which
/// draw over them).
void BuildMenuSelection(World& w, SceneObject& canvas);

}  // namespace orbit
