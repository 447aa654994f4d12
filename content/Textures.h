#pragma once

#include <memory>

#include "platform/render/Texture.h"

namespace orbit::textures {

/// Procedural user-interface images, made once: white shapes with soft edges, tinted by the images
/// that show them.
const std::shared_ptr<Texture>& Disc();
const std::shared_ptr<Texture>& Ring();
const std::shared_ptr<Texture>& RoundedBox();
/// A rounded box with small corners, for large panels.
const std::shared_ptr<Texture>& Panel();
const std::shared_ptr<Texture>& ArrowLeft();
const std::shared_ptr<Texture>& ArrowRight();
const std::shared_ptr<Texture>& ArrowUp();
const std::shared_ptr<Texture>& Wheel();
/// Pictures of the steering schemes for the settings: a stick in its ring, a pair of arrows, a
/// phone tilted to the side.
const std::shared_ptr<Texture>& Joystick();
const std::shared_ptr<Texture>& ArrowPair();
const std::shared_ptr<Texture>& Tilt();
/// The power-ups' symbols on the gauge, as their pickups show them: an eye (a ring round a
/// pupil) and a pair of diamonds.
const std::shared_ptr<Texture>& Eye();
const std::shared_ptr<Texture>& Pair();

}  // namespace orbit::textures
