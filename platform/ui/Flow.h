#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// Arranges the active children of its element (those with a `RectTransform`) in rows, left to
/// right from the element's top: a child that would pass the element's width starts a new row.
/// Each row is centred across the element, `spacing` canvas units apart. The children keep their
/// sizes, so on a wide element they stand in a row and on a narrow one in a column. Applied when
/// the scene is set up and every frame, so that it follows the screen's shape.
class Flow : public Behaviour {
public:
    Vec2 spacing{16.0f};

    /// Places the children now.
    void Apply();

    void OnCreate() override { Apply(); }
    void OnFrame() override { Apply(); }
};

}  // namespace orbit
