#pragma once

#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class RectTransform;

/// Places elements one way on a landscape screen and another on a portrait one, when the scene is
/// set up and whenever the screen changes shape. A screen counts as portrait unless it is at
/// least 1.7 times as wide as tall: square, 4:3, 3:2 and 16:10 screens get the narrow arrangement,
/// 16:9 and wider ones (phones held sideways) the wide one.
class OrientationLayout : public Behaviour {
public:
    /// Anchor (and pivot), position from it and size, in canvas units.
    struct Placement {
        Vec2 anchor{0.5f};
        Vec2 position{0.0f};
        Vec2 size{100.0f};
    };
    struct Entry {
        Ref<RectTransform> rect;
        Placement landscape;
        Placement portrait;
    };
    std::vector<Entry> entries;

    void Add(RectTransform& rect, Placement landscape, Placement portrait);

    /// The layout a screen of `size` pixels gets.
    static bool Portrait(Vec2 size) { return size.x < 1.7f * size.y; }

    void OnCreate() override { Apply(); }
    void OnFrame() override { Apply(); }

private:
    void Apply();
    int shown_ = -1;  // 0 landscape, 1 portrait, -1 not placed yet
};

}  // namespace orbit
