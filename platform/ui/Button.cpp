#include "platform/ui/Button.h"

#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

void Button::OnEnabled() {
    // A button shown again starts unpressed, whatever it saw before it was hidden.
    touchId_ = -1;
    SetDimmed(false);
}

void Button::SetDimmed(bool dimmed) {
    if (Graphic* g = Object().GetComponent<Graphic>())
        g->stateTint = dimmed ? pressedTint : Vec4(1.0f);
}

void Button::OnFrame() {
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    if (!interactable || !rect) {
        touchId_ = -1;
        SetDimmed(false);
        return;
    }
    const Input& input = GetWorld().System<Input>();
    if (touchId_ >= 0) {
        const Touch* t = input.FindTouch(touchId_);
        if (t && t->Down()) {
            SetDimmed(rect->ContainsScreenPoint(t->position));
            return;
        }
        const bool clicked =
            t && t->phase == TouchPhase::Ended && rect->ContainsScreenPoint(t->position);
        touchId_ = -1;
        SetDimmed(false);
        // The handler may destroy this button or load another scene: nothing runs after it.
        if (clicked && onClick)
            onClick();
        return;
    }
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        if (t.phase == TouchPhase::Began && rect->ContainsScreenPoint(t.position)) {
            touchId_ = t.id;
            SetDimmed(true);
            return;
        }
    }
}

}  // namespace orbit
