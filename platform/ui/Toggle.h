#pragma once

#include <functional>

#include "platform/loop/World.h"
#include "platform/ui/Selectable.h"

namespace orbit {

class Graphic;
class RectTransform;

/// The kit's on/off switch: a track (the graphic on its object) and a knob that sits at the right
/// end while on and at the left end while off. At its own first frame it draws itself from `isOn`
/// without moving; a click, or Enter, Space or gamepad A while focused, flips `isOn`, slides the
/// knob across and calls `onValueChanged` with the new state.
class Toggle : public Selectable {
public:
    bool isOn = true;
    Ref<RectTransform> knob;
    Vec4 onColor{0.29f, 0.81f, 0.75f, 1.0f};
    Vec4 offColor{0.45f, 0.47f, 0.55f, 1.0f};
    /// Seconds the knob takes to slide across.
    float slideTime = 0.12f;
    std::function<void(bool)> onValueChanged;

    /// Flips the state as a player does.
    void Flip();

    void OnFirstFrame() override;
    void OnFrame() override;

protected:
    void OnClick() override { Flip(); }

private:
    void Draw(float onShare);
    float shown_ = 1.0f;  // 0 drawn off, 1 drawn on; slides towards `isOn`
};

}  // namespace orbit
