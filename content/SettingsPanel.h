#pragma once

namespace orbit {

class SceneObject;

/// The settings panel, hidden, as the last child of `canvas` (drawn over its other controls), with
/// its `SettingController` on a child: the sound tab (music switch, volume dial), the controls tab
/// (steering scheme, vibration), the text tab (text size) and the keys tab (a key for each action,
/// chosen by pressing it, and a reset). `SettingController::showSetting` opens it; its Close
/// control, Escape and gamepad B close it. It works over a frozen world too, once `canvas` is
/// kept awake. Returns the panel's root, named "Settings".
SceneObject& BuildSettingsPanel(SceneObject& canvas);

}  // namespace orbit
