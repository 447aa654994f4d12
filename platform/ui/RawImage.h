#pragma once

#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace orbit {

/// A texture (plain `color` when none) stretched over its rectangle.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Vec2 uvMin{0.0f};
    Vec2 uvMax{1.0f};

    void Draw(const UiFrame& frame, Overlay2D& out) override;
};

}  // namespace orbit
