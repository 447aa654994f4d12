#pragma once

namespace orbit {

class Menu;
class SceneObject;
class World;

/// Fills the menu scene's canvas: the title, the energy bars and their countdown, the start
/// control and the row of other controls (settings, scores, quit), the settings panel with its
/// `SettingController`, and the leaderboard screen. Keys and the gamepad reach every control.
/// Returns the canvas.
SceneObject& BuildMenuCanvas(World& w, Menu& menu);

}  // namespace orbit
