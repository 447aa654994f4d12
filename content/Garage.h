#pragma once

namespace orbit {

class World;

/// The garage scene, "Garage": the vehicle on a turning stand, the category tabs, browse arrows,
/// the price with the buy and fit controls, the coin balance, the notices and the way back to the
/// menu. Keys and the gamepad move the focus over the controls (the menu's focus rules); Escape and
/// gamepad B go back to the menu.
void BuildGarage(World& w);

}  // namespace orbit
