#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

class Overlay2D;

/// The root of a screen-space user interface. It covers the whole screen and scales with it: one
/// canvas unit is `ScaleFactor()` pixels, where the factor blends the width ratio and the height
/// ratio against `referenceResolution` (geometrically, by `matchWidthOrHeight`: 0 follows the
/// width, 1 the height). Each frame it draws its active descendants in child order, depth first,
/// parents before their children, into the world's `Overlay2D`.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.5f;
    /// While active, a modal canvas (a full-screen card) takes every touch: the controls of the
    /// canvases drawn under it see none.
    bool modal = false;

    /// Touches reach the controls under `obj`: no active modal canvas is drawn over its canvas.
    static bool TouchesReach(const SceneObject& obj);

    /// Pixels per canvas unit at the world's current screen size.
    float ScaleFactor() const;
    /// The screen in canvas units.
    Vec2 Size() const;
    /// Frame of the canvas itself: its rectangle is the whole screen, origin at the bottom-left.
    UiFrame RootFrame() const;
    /// Pushes the quads of every active graphic below this canvas.
    void Draw(Overlay2D& out) const;

    void OnEnterWorld() override;
    void OnLeaveWorld() override;
};

}  // namespace orbit
