#include "platform/ui/KeyCapture.h"

#include "platform/input/Input.h"

namespace orbit {

void KeyCapture::Cancel() {
    Object().SetActive(false);
    if (onCancel)
        onCancel();
}

void KeyCapture::OnCreate() {
    // Escape and B reach it as they reach every screen, so that nothing else takes them.
    onBack = [this] { Cancel(); };
}

void KeyCapture::OnEnabled() {
    FocusScope::OnEnabled();
    shownFrame_ = GetWorld().GetTime().frameCount;
}

void KeyCapture::OnFrame() {
    World& world = GetWorld();
    const bool holdsFocus = Top(world) == this;
    // As a scope it takes this frame's keys from every other screen, and Escape cancels.
    FocusScope::OnFrame();
    // The key that showed it is not the one it waits for.
    if (!holdsFocus || !Object().ActiveSelf() || world.GetTime().frameCount == shownFrame_)
        return;
    const Input& in = world.System<Input>();
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        const Key key = static_cast<Key>(i);
        if (key != Key::Escape && in.KeyDown(key) && onKey && onKey(key)) {
            Object().SetActive(false);
            return;
        }
    }
}

}  // namespace orbit
