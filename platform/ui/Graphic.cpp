#include "platform/ui/Graphic.h"

#include <cmath>
#include <utility>

namespace orbit {

Quad2D Graphic::QuadFor(const UiFrame& frame, const UiRect& local) {
    const glm::mat3& m = frame.toScreen;
    const Vec2 xAxis(m[0]);
    const Vec2 yAxis(m[1]);
    Quad2D q;
    q.center = Vec2(m * glm::vec3(local.Center(), 1.0f));
    q.size = local.Size() * Vec2(glm::length(xAxis), glm::length(yAxis));
    q.rotationDegrees = std::atan2(xAxis.y, xAxis.x) * kRadToDeg;
    // A mirrored frame is a rotation plus a flip of the texture's v.
    if (xAxis.x * yAxis.y - xAxis.y * yAxis.x < 0.0f)
        std::swap(q.uvMin.y, q.uvMax.y);
    return q;
}

}  // namespace orbit
