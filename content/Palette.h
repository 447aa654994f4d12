#pragma once

#include <memory>

#include "platform/render/Material.h"

namespace orbit::palette {

/// Shared materials of the game's low-poly look, made once.
std::shared_ptr<Material> Get(Vec4 color, Vec3 emission = Vec3(0.0f));

inline Vec4 Rgb(int r, int g, int b, int a = 255) {
    return Vec4(r, g, b, a) / 255.0f;
}

}  // namespace orbit::palette
