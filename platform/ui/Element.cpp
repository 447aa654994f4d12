/*
 * Builds interface objects in code and returns references to what was added, so that callers can
 * adjust it further.
 */
#include "platform/ui/Element.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit::ui {

SceneObject& Element(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& o = parent.AddChild(std::move(name));
    auto& rect = o.AddComponent<RectTransform>();
    // One point serves both: (1, 1) puts the element's own far corner on its parent's, before
    // `position` shifts it.
    rect.SetAnchorsAndPivot(anchor);
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

Text& Label(SceneObject& element, std::string text, float size, Vec4 color) {
    auto& t = element.AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = color;
    t.alignment = TextAlignment::MiddleCenter;
    return t;
}

}  // namespace orbit::ui
