#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Math.h"
#include "platform/ui/Element.h"

namespace orbit {

class SceneObject;
class RawImage;
class RectTransform;
class Text;
class Texture;
class World;

/// More builders for user-interface objects, in the game's look (beside `ui::Element`).
namespace ui {
/// The canvas object named "Canvas".
SceneObject& Canvas(World& w);
/// A picture over the element: `texture` tinted by `tint`.
RawImage& Picture(SceneObject& o, const std::shared_ptr<Texture>& texture, Vec4 tint);
/// A rounded button of `size` anchored at `anchor` of its parent, with a caption.
SceneObject& TextButton(SceneObject& parent, const char* name, const char* caption, Vec2 position,
                        Vec4 color, std::function<void()> onClick, Vec2 size = Vec2(240, 88),
                        Vec2 anchor = Vec2(0.5f, 0));
/// "BEST" and the stored best score, anchored at the top-left corner of `parent`.
SceneObject& BestScoreLabel(SceneObject& parent, Vec2 position);
/// A coin and the stored coin balance, anchored at the top-left corner of `parent`.
SceneObject& CoinLabel(SceneObject& parent, Vec2 position);
}  // namespace ui

/// The leaderboard screen, hidden, as the last child of `canvas` (drawn over everything else);
/// the game services open it, and its Close control or Escape hides it.
SceneObject& BuildLeaderboardScreen(SceneObject& canvas);

/// Fills the game scene's canvas: the steering controls, the launch control, the score labels and
/// the coin balance, the power-up gauge, the game-over panel and its revive button. Returns the
/// panel and the revive button.
struct GameCanvas {
    SceneObject* gameOverPanel;
    SceneObject* reviveButton;
};
GameCanvas BuildGameCanvas(World& w);

}  // namespace orbit
