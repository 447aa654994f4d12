#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

/// The root of a screen-space user interface. It covers the whole screen and scales with it by the
/// screen's shorter side: one canvas unit is `ScaleFactor()` pixels, so that the shorter side is
/// as many units as `referenceResolution`'s shorter side on a screen of any shape. Its children
/// are placed in the safe area (the screen less the world's safe-area insets), except those that
/// `bleed`. Each frame it draws its active descendants in child order, depth first, parents before
/// their children, into the world's `Overlay2D`; then the panels that are closing (`PopOut`).
class Canvas : public Component {
public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    /// While active, a modal canvas (a full-screen card) takes every touch: the controls of the
    /// canvases drawn under it see none.
    bool modal = false;

    /// Touches reach the controls under `obj`: no active modal canvas is drawn over its canvas.
    static bool TouchesReach(const SceneObject& obj);

    /// Pixels per canvas unit at the world's current screen size.
    float ScaleFactor() const;
    /// The screen in canvas units.
    Vec2 Size() const;
    /// The safe area in canvas units.
    UiRect SafeRect() const;
    /// Frame of the canvas itself: its rectangle is the safe area, its `full` rectangle the whole
    /// screen, origin at the screen's bottom-left.
    UiFrame RootFrame() const;

    void OnEnterWorld() override;
    void OnLeaveWorld() override;
};

}  // namespace orbit
