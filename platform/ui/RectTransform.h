#pragma once

#include <glm/mat3x3.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace orbit {

/// An axis-aligned rectangle.
struct UiRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 Size() const { return max - min; }
    Vec2 Center() const { return (min + max) * 0.5f; }
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
    }
};

/// Where an element's local space lies on the screen: local units (origin at the element's pivot,
/// +y up) map to screen pixels through `toScreen`; `rect` is the element's rectangle in local
/// units.
struct UiFrame {
    glm::mat3 toScreen{1.0f};
    UiRect rect;
    /// What a child that bleeds spans: the whole screen for a canvas, `rect` for any other frame.
    UiRect full;
};

/// Placement of a user-interface element inside its parent's rectangle. The anchors are fractions
/// of the parent's rectangle (0,0 its bottom-left corner, 1,1 its top-right); the pivot is a
/// fraction of this element's own rectangle. The element's rectangle spans the anchors plus
/// `sizeDelta`, and its pivot sits `anchoredPosition` away from the anchor point (the anchors
/// blended by the pivot). The object's local scale (x, y) and local rotation about z apply about
/// the pivot, and carry over to the children. Units are canvas units (see `Canvas`).
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f};
    /// Placed in the parent's `full` rectangle: a backdrop under a canvas reaches past the safe
    /// area to the screen's edges.
    bool bleed = false;

    /// Anchors both at `anchor` and the pivot there too (a common corner or edge placement).
    void SetAnchorsAndPivot(Vec2 anchor);
    /// Stretches over the whole parent rectangle, inset by nothing.
    void Stretch();

    /// This element's frame, found by walking up to its canvas (the whole screen in pixels when it
    /// has none).
    UiFrame Frame() const;
    /// This element's frame inside a known parent frame (the canvas walk uses it).
    UiFrame FrameIn(const UiFrame& parent) const;
    /// Size of the rectangle in canvas units.
    Vec2 Size() const { return Frame().rect.Size(); }
    /// Bounding box of the rectangle on the screen, in pixels.
    UiRect ScreenRect() const;
    /// The pivot on the screen, in pixels.
    Vec2 ScreenPosition() const;
    /// Moves the element so that its pivot lands on `px` (screen pixels).
    void SetScreenPosition(Vec2 px);
    /// A screen point in local units (origin at the pivot).
    Vec2 ScreenToLocal(Vec2 px) const;
    /// The screen point lies inside the (possibly rotated or scaled) rectangle.
    bool ContainsScreenPoint(Vec2 px) const;

private:
    /// The anchors' rectangle inside the parent's frame.
    UiRect AnchorsIn(const UiFrame& parent) const;
};

/// The frame that children of `obj` are placed in: its canvas, its rectangle, or the screen.
UiFrame UiFrameOf(const SceneObject& obj);

}  // namespace orbit
