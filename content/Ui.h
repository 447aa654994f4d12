#pragma once

#include <functional>
#include <string>

#include "platform/scene/Math.h"
#include "platform/ui/Element.h"

namespace orbit {

class SceneObject;
class RectTransform;
class Text;
class World;

/// More builders for user-interface objects, in the game's look (beside `ui::Element`).
namespace ui {
/// The canvas object named "Canvas".
SceneObject& Canvas(World& w);
/// A rounded, coloured button with a caption, anchored at the bottom centre of `parent`.
SceneObject& TextButton(SceneObject& parent, const char* name, const char* caption, Vec2 position,
                        Vec4 color, std::function<void()> onClick);
}  // namespace ui

/// Fills the game scene's canvas: the steering controls, the launch control, the score labels and
/// the coin balance, the power-up gauge, the game-over panel and its revive button. Returns the
/// panel and the revive button.
struct GameCanvas {
    SceneObject* gameOverPanel;
    SceneObject* reviveButton;
};
GameCanvas BuildGameCanvas(World& w);

}  // namespace orbit
