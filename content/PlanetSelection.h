#pragma once

namespace orbit {

class ChangePlanet;
class SceneObject;
class World;

/// The planet selection of a game scene: it creates the stored planet and puts the stored vehicle
/// under the player's "Car".
ChangePlanet& AddPlanetSelection(World& w);

/// The menu's planet selection: the background picture, the lock overlay "PlanetPlaceHolder", the
/// controls that step through the planets, and the way to the garage (buttons, and the keys Q and
/// E, G for the garage).
void BuildMenuSelection(World& w, SceneObject& canvas);

}  // namespace orbit
