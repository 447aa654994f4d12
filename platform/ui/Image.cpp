/*
 * Pushes one tinted quad over the element's rectangle, or none when the fill is zero or less.
 */
#include "platform/ui/Image.h"

namespace orbit {

void Image::Draw(const UiFrame& frame, Overlay2D& out) {
    if (fillAmount <= 0.0f)
        return;
    Quad2D q = QuadFor(frame, frame.rect);
    q.color = DrawColor();
    q.texture = texture.get();
    q.radialFill = Clamp01(fillAmount);
    out.Push(q);
}

}  // namespace orbit
