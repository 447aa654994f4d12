#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TouchCapture.h"

namespace orbit {

class RectTransform;

/// An on-screen joystick that stays where it is placed: its own rectangle is the base, `handle` (a
/// child element) follows the finger. A touch that begins inside the base holds the stick until it
/// ends; the stick's value is the touch's offset from the base's centre divided by the base's
/// radius, clamped to the unit circle, and 0 inside `deadZone`. While no touch holds it, the arrow
/// keys, A/D, W/S and the gamepad's left stick move it. It reads 0 while inactive.
class FixedJoystick : public Behaviour {
public:
    /// Anchored at the base's centre; its anchored position is set to the stick's offset.
    Ref<RectTransform> handle;
    /// How far the handle travels, as a fraction of the base's radius.
    float handleRange = 1.0f;
    /// Offsets shorter than this (as a fraction of the radius) read as 0.
    float deadZone = 0.1f;

    /// -1 (left) .. +1 (right).
    float Horizontal() const { return Direction().x; }
    /// -1 (down) .. +1 (up).
    float Vertical() const { return Direction().y; }
    /// Both axes; its length is at most 1.
    Vec2 Direction() const;

    void OnFrame() override;

private:
    void Refresh() const;

    mutable long long refreshedFrame_ = -1;
    mutable TouchCapture capture_;
    mutable Vec2 value_{0.0f};
};

}  // namespace orbit
