/*
 * Turns a held touch, or the keys and gamepad while none is held, into one stick vector and moves
 * the handle to match. Whichever caller asks first in a frame does the work; later calls in that
 * frame get the cached value.
 */
#include "platform/ui/FixedJoystick.h"

#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

Vec2 FixedJoystick::Direction() const {
    Refresh();
    return value_;
}

void FixedJoystick::OnFrame() {
    Refresh();
}

// Read lazily, once per frame, so that a physics step early in the frame already sees this
// frame's touches.
void FixedJoystick::Refresh() const {
    const long long frameNumber = GetWorld().GetTime().frameCount;
    if (refreshedFrame_ == frameNumber)
        return;
    refreshedFrame_ = frameNumber;
    const RectTransform* base = Object().GetComponent<RectTransform>();
    if (!IsActiveAndEnabled() || !base) {
        capture_.Release();
        value_ = Vec2(0.0f);
        return;
    }
    const Input& input = GetWorld().System<Input>();
    const Touch* touch = capture_.Update(input, *base);

    const UiFrame frame = base->Frame();
    const Vec2 radius = frame.rect.Size() * 0.5f;
    Vec2 v(0.0f);
    if (touch) {
        const Vec2 offset = base->ScreenToLocal(touch->position) - frame.rect.Center();
        // Each axis is scaled by its own half-extent: on a 200 by 100 base an offset of (50, 25)
        // gives (0.5, 0.5). A side of zero length reads 0 instead of dividing by zero.
        v = Vec2(radius.x > 0.0f ? offset.x / radius.x : 0.0f,
                 radius.y > 0.0f ? offset.y / radius.y : 0.0f);
        if (glm::length(v) < deadZone)
            v = Vec2(0.0f);
    } else {
        v = Vec2(input.HorizontalAxis(), input.VerticalAxis());
    }
    // A diagonal of (1, 1) becomes about (0.71, 0.71).
    if (glm::length(v) > 1.0f)
        v = glm::normalize(v);
    value_ = v;
    if (RectTransform* h = handle.Get())
        h->anchoredPosition = v * radius * handleRange;
}

}  // namespace orbit
