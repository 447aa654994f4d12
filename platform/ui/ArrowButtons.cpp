/*
 * Turns touches on two buttons, or the key and stick axis when neither is held, into -1, 0 or +1.
 * The value is worked out afresh from the current input at each query, and the tint follows that
 * same value, so a key press dims a button just as a finger does.
 */
#include "platform/ui/ArrowButtons.h"

#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

bool ArrowButtons::Touched(const RectTransform* button) const {
    if (!button || !button->Object().ActiveInHierarchy())
        return false;
    const Input& input = GetWorld().System<Input>();
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        // Where the touch began does not matter: a finger sliding from one button to the other
        // switches direction.
        if (t.Down() && button->ContainsScreenPoint(t.position))
            return true;
    }
    return false;
}

float ArrowButtons::Value() const {
    if (!IsActiveAndEnabled())
        return 0.0f;
    const bool l = Touched(left.Get());
    const bool r = Touched(right.Get());
    // Both held gives 1 - 1 = 0 and returns here, so the keys cannot break the tie.
    if (l || r)
        return static_cast<float>(r) - static_cast<float>(l);
    const float keys = GetWorld().System<Input>().HorizontalAxis();
    return keys > 0.0f ? 1.0f : keys < 0.0f ? -1.0f : 0.0f;
}

float ArrowButtons::GetAxis(std::string_view name) const {
    return name == kHorizontalAxis ? Value() : 0.0f;
}

void ArrowButtons::OnFrame() {
    const float v = Value();
    const auto tint = [this](RectTransform* button, bool held) {
        if (Graphic* g = button ? button->Object().GetComponent<Graphic>() : nullptr)
            g->stateTint = held ? pressedTint : Vec4(1.0f);
    };
    tint(left.Get(), v < 0.0f);
    tint(right.Get(), v > 0.0f);
}

}  // namespace orbit
