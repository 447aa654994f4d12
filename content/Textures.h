#pragma once

#include <memory>

#include "platform/render/Texture.h"

namespace orbit::textures {

/// Procedural user-interface images, made once: white shapes with soft edges, tinted by the images
/// that show them.
const std::shared_ptr<Texture>& Disc();
const std::shared_ptr<Texture>& Ring();
const std::shared_ptr<Texture>& RoundedBox();
const std::shared_ptr<Texture>& ArrowLeft();
const std::shared_ptr<Texture>& ArrowRight();
const std::shared_ptr<Texture>& ArrowUp();
const std::shared_ptr<Texture>& Wheel();

}  // namespace orbit::textures
