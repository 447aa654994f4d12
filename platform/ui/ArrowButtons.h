#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "platform/ui/VirtualAxis.h"

namespace orbit {

class RectTransform;

/// Two on-screen buttons, `left` and `right` (child elements), that answer the axis "Horizontal":
/// -1 while a touch is on the left one only, +1 on the right one only, 0 otherwise. While no touch
/// is on either, the arrow keys, A/D and the gamepad's left stick drive the axis (-1, 0 or +1).
/// It reads 0 while inactive. The graphic of a held button is dimmed by `pressedTint`.
class ArrowButtons : public Behaviour, public VirtualAxis {
public:
    Ref<RectTransform> left;
    Ref<RectTransform> right;
    Vec4 pressedTint{0.78f, 0.78f, 0.78f, 1.0f};

    float GetAxis(std::string_view name) const override;

    void OnFrame() override;

private:
    bool Touched(const RectTransform* button) const;
    float Value() const;
};

}  // namespace orbit
