#pragma once

#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace orbit {

/// A texture (plain `color` when none) over its rectangle, shown radially: `fillAmount` (0..1) of
/// it, clockwise from the top, is drawn.
class Image : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    float fillAmount = 1.0f;

    void Draw(const UiFrame& frame, Overlay2D& out) override;
};

}  // namespace orbit
