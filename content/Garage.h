#pragma once

namespace orbit {

class World;

/// The garage scene, "Garage": the vehicle on a turning stand, the category tabs, browse arrows,
/// the price with the buy and fit controls, the coin balance, the notices and the way back to the
/// menu. Keys: left/right browse, up/down or 1 to 6 switch category, Enter buys or fits,
/// Backspace goes back; gamepad A buys or fits, X browses, Y switches category, B goes back.
void BuildGarage(World& w);

}  // namespace orbit
