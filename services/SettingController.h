#pragma once

#include <string>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Animator;
class Toggle;

/// The settings panel of the menu: the music and vibration switches, whose positions are stored,
/// and a panel that opens with an animation and shows one of its sub-panels, chosen by tab buttons.
/// While the panel is open the menu ignores taps on the planet.
class SettingController : public Behaviour {
public:
    static Ref<SettingController>& instance(World& world = World::Current());

private:
    int index = 0;

public:
    Ref<Toggle> vibrationToggle;
    Ref<Toggle> audioToggle;
    bool isOpened = false;
    Ref<SceneObject> mainPanels;
    Ref<SceneObject> Home;

private:
    Ref<Animator> currentPanelAnimator;
    Ref<Animator> nextPanelAnimator;
    Ref<Animator> currentButtonAnimator;
    Ref<Animator> nextButtonAnimator;
    std::string panelFadeIn = "MM Panel In";
    std::string panelFadeOut = "MM Panel Out";
    std::string buttonFadeIn = "TB Hover to Pressed";
    std::string buttonFadeOut = "TB Pressed to Normal";
    Ref<SceneObject> currentPanel;
    Ref<SceneObject> nextPanel;
    Ref<SceneObject> currentButton;
    Ref<SceneObject> nextButton;

public:
    int currentPanelIndex = 0;

private:
    int currentButtonlIndex = 0;

public:
    bool enableProfileModel = true;
    std::vector<Ref<SceneObject>> panels;
    std::vector<Ref<SceneObject>> buttons;

    /// Applies the stored settings that hold on every screen, not only where the panel is: the
    /// text size and the key bindings. Each scene calls it as it is built.
    static void ApplyStored(World& world);

    /// Sets the switches from the stored keys; runs before any first frame, so before the
    /// switches draw themselves.
    void OnCreate() override;

    void showSetting();
    void hideSetting();
    void PanelAnim(int newPanel);
    void turnOnMusic();
    void turnOffMusic();
    void turnOnVibration();
    void turnOffVibration();

private:
    void SetFromStore(const Ref<Toggle>& toggle, std::string_view key);
};

}  // namespace orbit
