#include "platform/ui/Selectable.h"

#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

void Selectable::OnEnabled() {
    // A control shown again starts unpressed, whatever it saw before it was hidden.
    touchId_ = -1;
    SetDimmed(false);
}

void Selectable::SetDimmed(bool dimmed) {
    if (Graphic* g = Object().GetComponent<Graphic>())
        g->stateTint = dimmed ? pressedTint : Vec4(1.0f);
}

void Selectable::ShowHover(const RectTransform& rect) {
    const std::optional<Vec2> mouse = GetWorld().System<Input>().MouseOver();
    const bool over = mouse && rect.ContainsScreenPoint(*mouse) && Canvas::TouchesReach(Object());
    if (Graphic* g = Object().GetComponent<Graphic>())
        g->stateTint = over ? hoverTint : Vec4(1.0f);
}

const Touch* Selectable::FindPress() const {
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    const Input& input = GetWorld().System<Input>();
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        // A tap lifted in the frame it began reads Ended: where it went down is where it began.
        if (t.pressedThisFrame && t.phase != TouchPhase::Canceled &&
            rect->ContainsScreenPoint(t.position - t.deltaPosition))
            return Canvas::TouchesReach(Object()) && !FocusScope::SettlingAt(Object()) ? &t
                                                                                       : nullptr;
    }
    return nullptr;
}

void Selectable::OnFrame() {
    const RectTransform* rect = Object().GetComponent<RectTransform>();
    if (!interactable || !rect) {
        touchId_ = -1;
        SetDimmed(false);
        return;
    }
    const Input& input = GetWorld().System<Input>();
    const Touch* t = touchId_ >= 0 ? input.FindTouch(touchId_) : FindPress();
    if (!t) {
        touchId_ = -1;
        ShowHover(*rect);
        return;
    }
    if (t->Down()) {
        touchId_ = t->id;
        SetDimmed(rect->ContainsScreenPoint(t->position));
        return;
    }
    const bool clicked = t->phase == TouchPhase::Ended && rect->ContainsScreenPoint(t->position);
    touchId_ = -1;
    SetDimmed(false);
    // The handler may destroy this control or load another scene: nothing runs after it.
    if (clicked)
        OnClick();
}

}  // namespace orbit
