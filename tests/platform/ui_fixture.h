#pragma once

#include <string>

#include "platform/input/Input.h"
#include "platform/render/Overlay2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

namespace orbit::test {

/// A world with a canvas named "Canvas" at the reference resolution (1280 x 720, scale 1).
class UiTest : public WorldTest {
protected:
    UiTest()
        : canvasObject(world.CreateObject("Canvas")), canvas(canvasObject.AddComponent<Canvas>()) {}

    /// A UI element under `parent` (the canvas when null).
    RectTransform& Element(const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 position,
                           Vec2 size, SceneObject* parent = nullptr) {
        SceneObject& o = world.CreateObject(name, parent ? parent : &canvasObject);
        auto& r = o.AddComponent<RectTransform>();
        r.anchorMin = r.anchorMax = anchor;
        r.pivot = pivot;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return r;
    }

    /// What the canvases push this frame.
    const std::vector<Quad2D>& Draw() {
        Overlay2D& overlay = world.System<Overlay2D>();
        overlay.Fill(world);
        return overlay.Quads();
    }

    Input& input = world.System<Input>();
    SceneObject& canvasObject;
    Canvas& canvas;
};

}  // namespace orbit::test
