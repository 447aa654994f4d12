/*
 * Turns anchors, pivot, offset, rotation and scale into a matrix from local units to screen
 * pixels. Nothing is cached: each query walks up the parents again, Frame and UiFrameOf calling
 * each other until a canvas or the screen ends the walk, so a changed field counts from the next
 * call. FrameIn does the arithmetic for one level, and the point queries use the resulting matrix
 * or its inverse.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <glm/gtx/matrix_transform_2d.hpp>

#include "platform/loop/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace orbit {

namespace {

UiFrame ScreenFrame(const World& world) {
    UiFrame f;
    // toScreen stays the identity, so one unit is one pixel here.
    f.rect = {Vec2(0.0f), world.ScreenSize()};
    f.full = f.rect;
    return f;
}

Vec2 Apply(const glm::mat3& m, Vec2 p) {
    return Vec2(m * glm::vec3(p, 1.0f));
}

// False when the frame is collapsed (a zero scale) and no point maps back.
bool Unapply(const glm::mat3& m, Vec2 p, Vec2& out) {
    if (std::fabs(glm::determinant(m)) < 1e-12f)
        return false;
    out = Apply(glm::inverse(m), p);
    return true;
}

}  // namespace

UiFrame UiFrameOf(const SceneObject& obj) {
    // Tested first, so on an object with both, the canvas's root frame wins over the rectangle.
    if (const Canvas* c = obj.GetComponent<Canvas>())
        return c->RootFrame();
    if (const RectTransform* r = obj.GetComponent<RectTransform>())
        return r->Frame();
    return ScreenFrame(*obj.GetWorld());
}

void RectTransform::SetAnchorsAndPivot(Vec2 anchor) {
    anchorMin = anchorMax = pivot = anchor;
}

void RectTransform::Stretch() {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    sizeDelta = Vec2(0.0f);
    anchoredPosition = Vec2(0.0f);
}

UiFrame RectTransform::Frame() const {
    const SceneObject& obj = Object();
    if (const Canvas* c = obj.GetComponent<Canvas>())
        return c->RootFrame();
    return FrameIn(obj.Parent() ? UiFrameOf(*obj.Parent()) : ScreenFrame(GetWorld()));
}

UiRect RectTransform::AnchorsIn(const UiFrame& parent) const {
    const UiRect& area = bleed ? parent.full : parent.rect;
    const Vec2 parentSize = area.Size();
    return {area.min + anchorMin * parentSize, area.min + anchorMax * parentSize};
}

UiFrame RectTransform::FrameIn(const UiFrame& parent) const {
    const UiRect anchors = AnchorsIn(parent);
    // Coinciding anchors leave sizeDelta as the size. Anchors at 0 and 1 make it a correction: a
    // parent 800 wide with -40 gives 760.
    const Vec2 size = anchors.Size() + sizeDelta;
    const Vec2 pivotAt = anchors.min + anchors.Size() * pivot + anchoredPosition;

    const Transform& t = GetTransform();
    const Vec3 scale = t.LocalScale();
    // Each call multiplies on the right, so a point is scaled first, then rotated, then moved. In
    // another order the offset itself would be turned or scaled.
    glm::mat3 local = glm::translate(glm::mat3(1.0f), pivotAt);
    local = glm::rotate(local, t.LocalEulerAngles().z * kDegToRad);
    local = glm::scale(local, Vec2(scale.x, scale.y));

    UiFrame f;
    f.toScreen = parent.toScreen * local;
    // The pivot is the local origin: a width of 100 with pivot 0.25 spans -25 to 75.
    f.rect = {-pivot * size, (Vec2(1.0f) - pivot) * size};
    f.full = f.rect;
    return f;
}

UiRect RectTransform::ScreenRect() const {
    const UiFrame f = Frame();
    const Vec2 corners[4] = {
        f.rect.min, f.rect.max, {f.rect.min.x, f.rect.max.y}, {f.rect.max.x, f.rect.min.y}};
    // Starts from a real corner, so the box holds nothing but the element's own extent.
    UiRect r{Apply(f.toScreen, corners[0]), Apply(f.toScreen, corners[0])};
    for (const Vec2& c : corners) {
        const Vec2 p = Apply(f.toScreen, c);
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

Vec2 RectTransform::ScreenPosition() const {
    return Apply(Frame().toScreen, Vec2(0.0f));
}

void RectTransform::SetScreenPosition(Vec2 px) {
    const SceneObject& obj = Object();
    const UiFrame parent = obj.Parent() ? UiFrameOf(*obj.Parent()) : ScreenFrame(GetWorld());
    Vec2 inParent;
    // Under a collapsed parent no position can reach the point, so the element stays where it was.
    if (!Unapply(parent.toScreen, px, inParent))
        return;
    const UiRect anchors = AnchorsIn(parent);
    // Solves the pivotAt sum of FrameIn for the offset. The element's own scale and rotation play
    // no part, as they act about the pivot.
    anchoredPosition = inParent - (anchors.min + anchors.Size() * pivot);
}

Vec2 RectTransform::ScreenToLocal(Vec2 px) const {
    Vec2 local(0.0f);
    // When the frame cannot be inverted, the result stays at the pivot, (0, 0).
    Unapply(Frame().toScreen, px, local);
    return local;
}

bool RectTransform::ContainsScreenPoint(Vec2 px) const {
    const UiFrame f = Frame();
    Vec2 local;
    // Testing in local space follows the rotated shape exactly, where ScreenRect would also take
    // in its empty corners. A collapsed element contains no point.
    return Unapply(f.toScreen, px, local) && f.rect.Contains(local);
}

}  // namespace orbit
