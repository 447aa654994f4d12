/*
 * Arranges an element's children in centred rows. For each row, one pass finds where it ends and
 * how large it is, a second places its children, and the next row starts at the index where the
 * first pass stopped. Both passes skip the same children because they share one test for what
 * counts as placed. Positions are offsets from the element's centre with y up, so the first row
 * starts at half the height.
 */
#include "platform/ui/Flow.h"

#include <algorithm>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

namespace {

RectTransform* Placed(SceneObject* child) {
    return child->ActiveSelf() && !child->IsDestroyed() ? child->GetComponent<RectTransform>()
                                                        : nullptr;
}

// The children that share a row with `children[first]`: the index after the last, the row's width
// and height.
struct Row {
    size_t end;
    Vec2 size;
};
Row RowFrom(const std::vector<SceneObject*>& children, size_t first, float width, float gap) {
    Row row{first, Vec2(0.0f)};
    bool empty = true;
    for (; row.end < children.size(); ++row.end) {
        const RectTransform* r = Placed(children[row.end]);
        if (!r)
            continue;
        const float grown = row.size.x + (empty ? 0.0f : gap) + r->sizeDelta.x;
        // The first child is accepted even when it is wider than the element, so a row makes
        // progress and the loop in Apply ends. With width 100, gap 16 and three children of width
        // 40, the row grows to 40, then 96; 152 would pass 100, so the third child starts a new
        // row.
        if (!empty && grown > width)
            break;
        row.size = Vec2(grown, std::max(row.size.y, r->sizeDelta.y));
        empty = false;
    }
    return row;
}

}  // namespace

void Flow::Apply() {
    const RectTransform* own = Object().GetComponent<RectTransform>();
    if (!own)
        return;
    const std::vector<SceneObject*>& children = Object().Children();
    const Vec2 size = own->Size();
    const float width = size.x;
    float top = 0.5f * size.y;
    for (size_t i = 0; i < children.size();) {
        const Row row = RowFrom(children, i, width, spacing.x);
        float left = -0.5f * row.size.x;
        for (; i < row.end; ++i) {
            RectTransform* r = Placed(children[i]);
            if (!r)
                continue;
            r->SetAnchorsAndPivot(Vec2(0.5f));
            r->anchoredPosition = Vec2(left + 0.5f * r->sizeDelta.x, top - 0.5f * row.size.y);
            left += r->sizeDelta.x + spacing.x;
        }
        top -= row.size.y + spacing.y;
    }
}

}  // namespace orbit
