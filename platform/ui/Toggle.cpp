#include "platform/ui/Toggle.h"

#include <algorithm>

#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

void Toggle::Draw(float onShare) {
    shown_ = onShare;
    if (Graphic* track = Object().GetComponent<Graphic>())
        track->color = glm::mix(offColor, onColor, onShare);
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    if (!knob || !rect)
        return;
    // The knob travels between the two ends of the track, inside it.
    const float travel = std::max(0.0f, (rect->sizeDelta.x - knob->sizeDelta.x) * 0.5f);
    knob->anchoredPosition.x = (onShare * 2.0f - 1.0f) * travel;
}

void Toggle::OnFirstFrame() {
    Draw(isOn ? 1.0f : 0.0f);
}

void Toggle::Flip() {
    isOn = !isOn;
    if (onValueChanged)
        onValueChanged(isOn);
}

void Toggle::OnFrame() {
    const float target = isOn ? 1.0f : 0.0f;
    if (shown_ != target) {
        const float step = slideTime > 0.0f ? GetWorld().GetTime().uiDeltaTime / slideTime : 1.0f;
        Draw(std::clamp(target, shown_ - step, shown_ + step));
    }
    // Last: a click may load another scene.
    Selectable::OnFrame();
}

}  // namespace orbit
