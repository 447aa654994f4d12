/*
 * Drives the settings panel: stored switches, opening and closing, and the choice of a sub-panel
 * by tab. Both switches are stored inverted, 0 for on and 1 for off, so a key never written means
 * on. PanelAnim tracks the shown sub-panel and the pressed tab in separate indices, since closing
 * the panel forgets the first but keeps the second.
 */
#include "services/SettingController.h"

#include "meta/StoredKeys.h"
#include "platform/render/Animator.h"
#include "platform/ui/Toggle.h"
#include "services/AudioManager.h"
#include "services/KeyBindings.h"
#include "services/TextSize.h"

namespace orbit {

namespace {
Animator* AnimatorOf(const Ref<SceneObject>& o) {
    return o ? o->GetComponent<Animator>() : nullptr;
}
// Gives an empty handle when the object or its animator is missing; PlayOn then does nothing, so
// panels and buttons without animations are allowed.
Ref<Animator> HandleOf(const Ref<SceneObject>& o) {
    Animator* a = AnimatorOf(o);
    return a ? o->HandleTo(a) : Ref<Animator>();
}
void PlayOn(const Ref<Animator>& animator, const std::string& state) {
    if (animator)
        animator->Play(state);
}

}  // namespace

Ref<SettingController>& SettingController::instance(World& world) {
    return world.State<Ref<SettingController>>();
}

void SettingController::SetFromStore(const Ref<Toggle>& toggle, std::string_view key) {
    const int v = GetWorld().Store().GetInt(key, 0);
    if (!toggle)
        return;
    // Any other value leaves the switch as the scene set it.
    if (v == 1)
        toggle->isOn = false;
    if (v == 0)
        toggle->isOn = true;
}

void SettingController::ApplyStored(World& world) {
    textsize::Apply(world);
    bindings::Load(world);
}

void SettingController::OnCreate() {
    instance(GetWorld()) = Object().HandleTo(this);
    SetFromStore(vibrationToggle, keys::kVibration);
    SetFromStore(audioToggle, keys::kAudio);
}

void SettingController::showSetting() {
    if (mainPanels) {
        // Activated before its opening state is played.
        mainPanels->SetActive(true);
        if (Animator* a = AnimatorOf(mainPanels))
            a->Play("Main Panel Opening");
    }
    // Returns early while currentPanelIndex still has its initial 0, leaving the sub-panels and
    // tabs as the scene set them. After a hideSetting the index is -1, so sub-panel 0 is chosen
    // anew.
    PanelAnim(0);
    isOpened = true;
}

void SettingController::hideSetting() {
    if (mainPanels)
        mainPanels->SetActive(false);
    // Matches no sub-panel, so the next PanelAnim call is not taken for a repeat.
    // currentButtonlIndex stays, because that tab still has to be released.
    currentPanelIndex = -1;
    isOpened = false;
}

void SettingController::PanelAnim(int newPanel) {
    if (newPanel == currentPanelIndex)
        return;
    const auto count = [](const std::vector<Ref<SceneObject>>& list) {
        return static_cast<int>(list.size());
    };
    // Checked before anything changes, so a rejected call leaves the indices and animations as
    // they were. The old tab index is checked too, since it is used below.
    if (newPanel < 0 || newPanel >= count(panels) || newPanel >= count(buttons) ||
        currentButtonlIndex < 0 || currentButtonlIndex >= count(buttons)) {
        GetWorld().GetLog().Error("settings: no sub-panel or tab button " +
                                  std::to_string(newPanel));
        return;
    }
    currentPanelIndex = newPanel;
    // The others go out, so that only the chosen sub-panel shows, whichever was shown before.
    for (int i = 0; i < count(panels); ++i)
        if (i != newPanel)
            PlayOn(HandleOf(panels[static_cast<size_t>(i)]), panelFadeOut);
    currentPanel = panels[static_cast<size_t>(newPanel)];
    nextPanel = currentPanel;
    currentPanelAnimator = HandleOf(currentPanel);
    PlayOn(currentPanelAnimator, panelFadeOut);
    PlayOn(currentPanelAnimator, panelFadeIn);

    currentButton = buttons[static_cast<size_t>(currentButtonlIndex)];
    currentButtonAnimator = HandleOf(currentButton);
    PlayOn(currentButtonAnimator, buttonFadeOut);
    // Moves on only after the old tab was released. Going from tab 0 to 2 releases button 0 and
    // presses button 2. If both are the same, as when reopening on tab 0, the pressed state is
    // played last.
    currentButtonlIndex = newPanel;
    nextButton = buttons[static_cast<size_t>(newPanel)];
    nextButtonAnimator = HandleOf(nextButton);
    PlayOn(nextButtonAnimator, buttonFadeIn);
}

void SettingController::turnOnMusic() {
    // The choice is stored even when there is no audio manager to act on it.
    GetWorld().Store().SetInt(keys::kAudio, 0);
    if (AudioManager* audio = AudioManager::instance().Get())
        audio->PlayMusic();
}

void SettingController::turnOffMusic() {
    GetWorld().Store().SetInt(keys::kAudio, 1);
    if (AudioManager* audio = AudioManager::instance().Get())
        audio->StopMusic();
}

void SettingController::turnOnVibration() {
    GetWorld().Store().SetInt(keys::kVibration, 0);
}

void SettingController::turnOffVibration() {
    GetWorld().Store().SetInt(keys::kVibration, 1);
}

}  // namespace orbit
