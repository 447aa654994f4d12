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

/// Icons: the pause control, the coin, each power-up's symbol (a ghost for "Invisible", a sight
/// for "Target", two chevrons for "Double") and the settings tabs (sound, text, keys; the
/// controls tab shows `Joystick`).
const std::shared_ptr<Texture>& PauseIcon();
const std::shared_ptr<Texture>& CoinIcon();
const std::shared_ptr<Texture>& InvisibleIcon();
const std::shared_ptr<Texture>& TargetIcon();
const std::shared_ptr<Texture>& DoubleIcon();
const std::shared_ptr<Texture>& SoundIcon();
const std::shared_ptr<Texture>& TextIcon();
const std::shared_ptr<Texture>& KeysIcon();

}  // namespace orbit::textures
