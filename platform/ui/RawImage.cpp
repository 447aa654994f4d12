/*
 * Pushes one tinted quad that shows the chosen part of the texture.
 */
#include "platform/ui/RawImage.h"

#include <utility>

namespace orbit {

void RawImage::Draw(const UiFrame& frame, Overlay2D& out) {
    Quad2D q = QuadFor(frame, frame.rect);
    // The vertical direction QuadFor chose must survive the new coordinates, or the picture would
    // turn upside down.
    const bool flipped = q.uvMin.y > q.uvMax.y;
    q.uvMin = uvMin;
    q.uvMax = uvMax;
    if (flipped)
        std::swap(q.uvMin.y, q.uvMax.y);
    q.color = DrawColor();
    q.texture = texture.get();
    out.Push(q);
}

}  // namespace orbit
