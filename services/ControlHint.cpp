#include "services/ControlHint.h"

#include <cmath>

#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "services/KeyBindings.h"

namespace orbit {

std::string ControlHint::HintText(const Language& lang, int scheme, Device device,
                                  const std::string& steer, const std::string& fire) {
    switch (device) {
        case Device::Gamepad:
            return lang.Tr("Steer with the left stick\nFire with A");
        case Device::Touch: {
            const char* ways[] = {N_("Drag the stick at the lower left to steer"),
                                  N_("Hold the arrows at the lower left to steer"),
                                  N_("Turn the wheel at the lower left to steer"),
                                  N_("Tilt the phone to steer")};
            const int i = scheme >= 0 && scheme < 4 ? scheme : 0;
            return lang.Tr(ways[i]) + "\n" + lang.Tr("Tap the red button to fire");
        }
        case Device::Keys:
            break;
    }
    // Without an accelerometer, Q and E lean a simulated one.
    if (scheme == 3)
        return lang.Tr("Lean with Q and E\nFire with %s", {fire});
    return lang.Tr("Steer with %s\nFire with %s", {steer, fire});
}

namespace {

// The device the player last reached for, watched in every scene once a run has begun, so that the
// next run's hint starts worded for it (the tap on Start, the key that restarted).
struct LastDevice : WorldSystem {
    explicit LastDevice(World& w) : world(w) {
        // The first run: on a touch screen, or a finger tapped Start when no mouse rests over
        // the window.
        const Input& in = w.System<Input>();
        if (in.HasTouchScreen() || (!in.MouseOver() && in.PointerPosition() != Vec2(0.0f)))
            device = ControlHint::Device::Touch;
    }
    void OnFrameEnd() override { device = Seen(world.System<Input>(), device); }

    // The mouse (touch 0) counts as keys.
    static ControlHint::Device Seen(const Input& in, ControlHint::Device device) {
        for (int i = 0; i < in.TouchCount(); ++i)
            if (in.GetTouch(i).id != 0)
                device = ControlHint::Device::Touch;
        if (glm::length(in.LeftStick()) > Input::kStickDeadZone || in.ButtonDown(GamepadButton::A))
            device = ControlHint::Device::Gamepad;
        if (in.HorizontalAxis() != 0.0f && glm::length(in.LeftStick()) <= Input::kStickDeadZone)
            device = ControlHint::Device::Keys;
        return device;
    }

    World& world;
    ControlHint::Device device = ControlHint::Device::Keys;
};

}  // namespace

bool ControlHint::Wanted(const KeyValueStore& store) {
    return store.GetInt(keys::kHintsFollowed, 0) < kRunsToLearn;
}

void ControlHint::OnFirstFrame() {
    World& w = GetWorld();
    if (!Wanted(w.Store())) {
        Object().SetActive(false);
        return;
    }
    scheme_ = w.Store().GetInt(keys::kControlsHSelectorValue, 0);
    device_ = w.System<LastDevice>().device;
    firedAtStart_ = PlayerController::rocketsFired;
    if (const auto* box = Object().GetComponent<RawImage>())
        boxAlpha_ = box->color.w;
    Show();
}

void ControlHint::Show() {
    const Input& in = GetWorld().System<Input>();
    const Language& lang = GetWorld().System<Language>();
    language_ = lang.Revision();
    // "Left and Right (or A and D)": the first keys of each side, then the second ones.
    const KeyBinding& left = in.Binding(Action::SteerLeft);
    const KeyBinding& right = in.Binding(Action::SteerRight);
    auto pair = [&](size_t i) {
        return lang.Tr("%s and %s", {KeyName(left[i]), KeyName(right[i])});
    };
    std::string steer = pair(0);
    if (left[1] != Key::Count && right[1] != Key::Count)
        steer += lang.Tr(" (or %s)", {pair(1)});
    if (text)
        text->text =
            HintText(lang, scheme_, device_, steer, bindings::Describe(in.Binding(Action::Fire)));
}

void ControlHint::OnFrame() {
    World& w = GetWorld();
    const Input& in = w.System<Input>();
    // Worded for the device the player last reached for.
    const Device device = LastDevice::Seen(in, device_);
    if (device != device_ || w.System<Language>().Revision() != language_) {
        device_ = device;
        Show();
    }

    if (const PlayerController* player = PlayerController::instance.Get())
        steered_ = steered_ || std::fabs(player->Steering()) > 0.3f;
    fired_ = fired_ || PlayerController::rocketsFired > firedAtStart_;
    if (!steered_ || !fired_)
        return;
    if (!counted_) {
        counted_ = true;
        KeyValueStore& store = w.Store();
        store.SetInt(keys::kHintsFollowed, store.GetInt(keys::kHintsFollowed, 0) + 1);
    }
    fade_ += w.GetTime().uiDeltaTime;
    const float shown = std::fmax(0.0f, 1.0f - fade_ / kFadeSeconds);
    if (text)
        text->color.w = shown;
    if (auto* box = Object().GetComponent<RawImage>())
        box->color.w = boxAlpha_ * shown;
    if (fade_ >= kFadeSeconds)
        Object().SetActive(false);
}

}  // namespace orbit
