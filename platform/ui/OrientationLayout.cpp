/*
 * Rewrites the placement of its entries only when the screen changes between the two shapes, so
 * values set elsewhere in between last until the next change.
 */
#include "platform/ui/OrientationLayout.h"

#include "platform/ui/RectTransform.h"

namespace orbit {

void OrientationLayout::Add(RectTransform& rect, Placement landscape, Placement portrait) {
    entries.push_back({rect.Object().HandleTo(&rect), landscape, portrait});
    // Makes the next Apply place all entries, the new one included, though the shape is unchanged.
    shown_ = -1;
}

void OrientationLayout::Apply() {
    const Vec2 screen = GetWorld().ScreenSize();
    const int portrait = Portrait(screen) ? 1 : 0;
    if (portrait == shown_)
        return;
    shown_ = portrait;
    for (const Entry& e : entries) {
        if (!e.rect)
            continue;
        const Placement& p = portrait ? e.portrait : e.landscape;
        e.rect->SetAnchorsAndPivot(p.anchor);
        e.rect->anchoredPosition = p.position;
        e.rect->sizeDelta = p.size;
    }
}

}  // namespace orbit
