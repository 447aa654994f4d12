#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"
#include "platform/ui/TouchCapture.h"
#include "platform/ui/VirtualAxis.h"

namespace orbit {

/// An on-screen steering wheel: its own rectangle is the wheel, turned by a touch that begins
/// inside it and drags around its centre (clockwise turns right). Answers the axis "Horizontal" =
/// angle / `maxAngle`, in -1..+1. Released, it springs back to straight at `releaseSpeed`. While no
/// touch holds it, the arrow keys, A/D and the gamepad's left stick turn it towards their full
/// angle at `releaseSpeed`. The object's local rotation shows the angle. It reads 0 while inactive.
class SteeringWheel : public Behaviour, public VirtualAxis {
public:
    /// Degrees of turn for a full axis value.
    float maxAngle = 180.0f;
    /// Degrees per second when springing back or turned by keys.
    float releaseSpeed = 360.0f;

    float GetAxis(std::string_view name) const override;
    /// The wheel's turn in degrees, clockwise positive, within +-`maxAngle`.
    float Angle() const;

    void OnFrame() override;

private:
    void Refresh() const;

    mutable long long refreshedFrame_ = -1;
    mutable TouchCapture capture_;
    mutable float angle_ = 0.0f;
    mutable float lastTouchAngle_ = 0.0f;
};

}  // namespace orbit
