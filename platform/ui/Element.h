#pragma once

#include <string>

#include "platform/scene/Math.h"

namespace orbit {

class SceneObject;
class Text;

/// Small builders for user-interface objects.
namespace ui {
/// A child element anchored (and pivoted) at `anchor` of its parent, `position` away from it.
SceneObject& Element(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size);
/// A text label filling its element, centred.
Text& Label(SceneObject& element, std::string text, float size, Vec4 color);
}  // namespace ui

}  // namespace orbit
