/*
 * Holds one angle that dragging, the focus keys and other code change through SetAngle, which
 * clamps, stores, redraws and then reports. OnFrame follows a single touch by its id, with -1 for
 * none, until it lifts, disappears or the dial stops being interactable.
 */
#include "platform/ui/RadialDial.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

std::string RadialDial::Key(int dialId) {
    return std::to_string(dialId) + "Radial";
}

void RadialDial::OnCreate() {
    if (rememberValue) {
        const KeyValueStore& store = GetWorld().Store();
        if (store.HasKey(Key(id)))
            angle = store.GetFloat(Key(id));
    }
    // Covers a stored angle as well as a preset one. Loading neither writes back nor reports.
    angle = std::clamp(angle, 0.0f, 360.0f);
    Show();
}

void RadialDial::SetAngle(float degrees) {
    const float clamped = std::clamp(degrees, 0.0f, 360.0f);
    // Dragging on past an end of the scale therefore neither stores nor reports again.
    if (clamped == angle)
        return;
    angle = clamped;
    if (rememberValue)
        GetWorld().Store().SetFloat(Key(id), angle);
    Show();
    if (onValueChanged)
        onValueChanged(angle);
}

bool RadialDial::Adjust(int direction) {
    SetAngle(angle + keyStep * static_cast<float>(direction));
    return true;
}

float RadialDial::PointAngle(Vec2 px) const {
    const Vec2 d = px - Object().GetComponent<RectTransform>()->ScreenPosition();
    // With x passed first, zero points up and angles grow clockwise: (1, 0) gives 90, and (-1, 0)
    // gives -90, returned as 270.
    const float a = std::atan2(d.x, d.y) * kRadToDeg;
    return a < 0.0f ? a + 360.0f : a;
}

void RadialDial::OnFrame() {
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    if (!interactable || !rect) {
        dragId_ = -1;
        return;
    }
    const Input& input = GetWorld().System<Input>();
    if (dragId_ < 0) {
        if (const Touch* t = FindPress()) {
            // A touch on the dial sets it where it lands, then turns it as it moves.
            dragId_ = t->id;
            dragAngle_ = PointAngle(t->position);
            SetAngle(dragAngle_);
        }
        return;
    }
    const Touch* t = input.FindTouch(dragId_);
    if (!t || !t->Down()) {
        dragId_ = -1;
        return;
    }
    // Follow the finger by the change of its angle, so that passing the top does not jump from
    // one end of the scale to the other.
    const float now = PointAngle(t->position);
    // From 350 to 10 the raw difference is -340, which becomes +20. A dial at 350 then stops at
    // 360 instead of dropping to 10.
    const float delta = std::remainder(now - dragAngle_, 360.0f);
    // Follows the finger even while the dial is held at an end, so turning back moves it at once.
    dragAngle_ = now;
    SetAngle(angle + delta);
}

void RadialDial::Show() {
    if (fill)
        fill->fillAmount = angle / 360.0f;
    if (label)
        label->text = std::to_string(std::lround(angle / 3.6f)) + "%";
    if (!knob)
        return;
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    // Keeps the knob's outer edge on the rim: widths 200 and 40 give 80. sizeDelta is the width
    // only while the left and right anchors coincide.
    const float radius = rect ? rect->sizeDelta.x * 0.5f - knob->sizeDelta.x * 0.5f : 0.0f;
    const float a = angle * kDegToRad;
    knob->anchoredPosition = Vec2(std::sin(a), std::cos(a)) * radius;
}

}  // namespace orbit
