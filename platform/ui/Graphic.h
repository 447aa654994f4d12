#pragma once

#include <cmath>

#include "platform/render/AnimatedColor.h"
#include "platform/render/Overlay2D.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

/// Something a canvas draws: an image or a text. Draws inside its object's `RectTransform`.
class Graphic : public Behaviour, public AnimatedColor {
public:
    /// Tint, RGBA in 0..1.
    Vec4 color{1.0f};
    /// Multiplied into `color` while drawing; a held `Button` dims its graphic through it.
    Vec4 stateTint{1.0f};

    /// Pushes this graphic's quads for an element placed at `frame`.
    virtual void Draw(const UiFrame& frame, Overlay2D& out) = 0;

    /// Animation clips set `color`.
    Vec4& AnimatedRgba() override { return color; }

    /// `color` with `stateTint` applied, at most opaque.
    Vec4 DrawColor() const {
        Vec4 c = color * stateTint;
        c.w = std::fmin(c.w, 1.0f);
        return c;
    }

    /// The screen quad of the local rectangle `local` in `frame`.
    static Quad2D QuadFor(const UiFrame& frame, const UiRect& local);
};

}  // namespace orbit
