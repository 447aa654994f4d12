/*
 * Follows one finger for an on-screen control, storing the touch's id between frames and looking
 * the touch up again on each update.
 */
#include "platform/ui/TouchCapture.h"

#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

const Touch* TouchCapture::Update(const Input& input, const RectTransform& area) {
    // Cleared on every call, so a touch counts as caught only until the next update.
    caught_ = false;
    if (const Touch* held = id_ >= 0 ? input.FindTouch(id_) : nullptr; held && held->Down())
        return held;
    id_ = -1;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        if (t.phase == TouchPhase::Began && area.ContainsScreenPoint(t.position)) {
            id_ = t.id;
            caught_ = true;
            return &t;
        }
    }
    return nullptr;
}

void TouchCapture::Release() {
    id_ = -1;
    caught_ = false;
}

}  // namespace orbit
