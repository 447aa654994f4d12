#include "platform/ui/KeyCapture.h"

#include "platform/input/Input.h"

namespace orbit {

void KeyCapture::Cancel() {
    Object().SetActive(false);
    if (onCancel)
        onCancel();
}

void KeyCapture::OnEnabled() {
    FocusScope::OnEnabled();
    shownFrame_ = GetWorld().GetTime().frameCount;
}

void KeyCapture::OnFrame() {
    World& world = GetWorld();
    const bool holdsFocus = Top(world) == this;
    // As a scope it takes this frame's keys from every other screen.
    FocusScope::OnFrame();
    // The key that showed it is not the one it waits for.
    if (!holdsFocus || world.GetTime().frameCount == shownFrame_)
        return;
    const Input& in = world.System<Input>();
    if (in.KeyDown(Key::Escape) || in.ButtonDown(GamepadButton::B)) {
        Cancel();
        return;
    }
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        const Key key = static_cast<Key>(i);
        if (in.KeyDown(key) && onKey && onKey(key)) {
            Object().SetActive(false);
            return;
        }
    }
}

}  // namespace orbit
